# libcurl for HTTPS and libsecret for the desktop's secret store (src/platform/http_client.cpp,
# src/platform/credential_store.cpp).
pkg_check_modules(NET_DEPS REQUIRED IMPORTED_TARGET libcurl libsecret-1)
target_link_libraries(tovrin_core PUBLIC PkgConfig::NET_DEPS)
