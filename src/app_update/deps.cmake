# The running version that updates are compared with.
target_compile_definitions(tovrin_core PRIVATE TOVRIN_APP_VERSION="${PROJECT_VERSION}")
