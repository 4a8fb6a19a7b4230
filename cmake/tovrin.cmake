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

# tovrin_gui_tests(PREFIX <name> MODULE <python module> SUITES <classes...> [ENV <k=v...>])
# One CTest entry (label gui) per Python test class in the calling folder's gui/ folder. Each runs
# on a private session bus and starts its own X server and application; a suite that skips (no
# application built) is reported as skipped, not passed.
function(tovrin_gui_tests)
  cmake_parse_arguments(G "" "PREFIX;MODULE" "SUITES;ENV" ${ARGN})
  find_program(TOVRIN_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  set(env "TOVRIN_BINARY=$<TARGET_FILE:tovrin>" "TOVRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "PYTHONDONTWRITEBYTECODE=1"
      ${G_ENV})
  foreach(suite IN LISTS G_SUITES)
    add_test(NAME ${G_PREFIX}.${suite}
      COMMAND ${TOVRIN_DBUS_RUN_SESSION} -- /usr/bin/python3 -m unittest -v ${G_MODULE}.${suite}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/gui)
    set_tests_properties(${G_PREFIX}.${suite} PROPERTIES LABELS gui TIMEOUT 300
      SKIP_REGULAR_EXPRESSION "skipped '" ENVIRONMENT "${env}")
  endforeach()
endfunction()
