# Spell checking: Hunspell for the checkers, ICU for the character properties that split words,
# iconv (glibc) for dictionaries in an 8-bit character set.
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(tovrin_core PUBLIC PkgConfig::HUNSPELL PkgConfig::ICU_UC)

# The manifest is compiled in byte for byte (its CR LF line ends included).
set(spellcheck_manifest ${CMAKE_CURRENT_LIST_DIR}/dictionaries.json)
set(spellcheck_manifest_cpp ${CMAKE_BINARY_DIR}/generated/spellcheck/dictionaries_json.cpp)
add_custom_command(
  OUTPUT ${spellcheck_manifest_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${spellcheck_manifest} -DOUTPUT=${spellcheck_manifest_cpp}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_manifest.cmake
  DEPENDS ${spellcheck_manifest} ${CMAKE_CURRENT_LIST_DIR}/embed_manifest.cmake
  COMMENT "Embedding dictionaries.json")
target_sources(tovrin_core PRIVATE ${spellcheck_manifest_cpp})

# The dictionaries folder beside the built executables, filled from the Debian hunspell packages.
# It is also the folder fixed at build time that is used when nothing else is found.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TOVRIN_DICTIONARIES_BUILD_DIR ${CMAKE_BINARY_DIR}/dictionaries)
add_custom_command(
  OUTPUT ${TOVRIN_DICTIONARIES_BUILD_DIR}/.fetched
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/fetch-dictionaries.py
          --dest ${TOVRIN_DICTIONARIES_BUILD_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/fetch-dictionaries.py ${spellcheck_manifest}
  COMMENT "Placing the Hunspell dictionaries in ${TOVRIN_DICTIONARIES_BUILD_DIR}")
add_custom_target(dictionaries ALL DEPENDS ${TOVRIN_DICTIONARIES_BUILD_DIR}/.fetched)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/dictionaries_folder.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS TOVRIN_DICTIONARIES_FALLBACK="${TOVRIN_DICTIONARIES_BUILD_DIR}")
