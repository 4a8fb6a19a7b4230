# Cabinet archives (.onepkg packages) are read in memory through libmspack.
pkg_check_modules(MSPACK REQUIRED IMPORTED_TARGET libmspack)
target_link_libraries(tovrin_parser PUBLIC PkgConfig::MSPACK)
