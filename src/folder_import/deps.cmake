# Unicode lower-casing of entry names for the scan order.
pkg_check_modules(FOLDER_IMPORT_ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(tovrin_core PUBLIC PkgConfig::FOLDER_IMPORT_ICU)
