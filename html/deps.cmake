# Unicode character data (general category, numeric property, block) for equation text.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(tovrin_html PUBLIC PkgConfig::ICU)
