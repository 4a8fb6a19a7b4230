# Shared helpers for the project's CMake files.

# tovrin_gtest(NAME LABELS <labels...> SOURCES <files...> LIBS <libs...> [ENV <k=v...>])
# One GoogleTest executable whose tests are registered with CTest under the given labels.
function(tovrin_gtest name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TOVRIN_FIXTURES_DIR="${TOVRIN_FIXTURES_DIR}"
    TOVRIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TOVRIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(props LABELS "${T_LABELS}")
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
endfunction()

include(GoogleTest)

# Adds every folder below the current one that brings its own CMakeLists.txt.
function(tovrin_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
