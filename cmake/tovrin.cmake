# Shared helpers for the project's CMake files.
#
# A new module under src/ is a folder with a CMakeLists.txt calling tovrin_module() with its sources
# and what it links, one add_subdirectory() line in src/CMakeLists.txt, its entries in the command
# table of src/app (and tovrin_app's LINKS), and its tests in tests/src/<module>/ (one
# add_subdirectory() line in tests/src/CMakeLists.txt).

# tovrin_module(<name> SOURCES <files...> LINKS <targets...>)
# The static library tovrin_<name>. Includes are written from the tree's roots ("core/args.h",
# "parser/errors.h"), so every module sees src/ and the top folder.
function(tovrin_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LINKS" ${ARGN})
  add_library(tovrin_${name} STATIC ${M_SOURCES})
  target_include_directories(tovrin_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(tovrin_${name} PUBLIC ${M_LINKS})
endfunction()

# tovrin_embed_file(<input> <output variable> NAMESPACE <ns> NAME <name>)
# Compiles a file in byte for byte: sets <output variable> to a generated source defining
# <name>Bytes and <name>Size in namespace <ns>, regenerated whenever the file changes.
function(tovrin_embed_file input out_var)
  cmake_parse_arguments(E "" "NAMESPACE;NAME" "" ${ARGN})
  get_filename_component(input_abs ${input} ABSOLUTE)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${input_abs})
  set(output ${CMAKE_BINARY_DIR}/generated/${rel}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input_abs} -DOUTPUT=${output} -DNAMESPACE=${E_NAMESPACE} -DNAME=${E_NAME}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input_abs} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${rel}")
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()

# tovrin_program(<target>): an executable in the build folder's top, answering --version.
function(tovrin_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_definitions(${target} PRIVATE TOVRIN_VERSION="${PROJECT_VERSION}")
endfunction()

include(GoogleTest)

# Every suite labelled asan; `make test` builds this target in the AddressSanitizer tree.
add_custom_target(tovrin_asan_suites)

# tovrin_gtest(NAME LABELS <labels...> SOURCES <files...> LIBS <libs...> [ENV <k=v...>])
# One GoogleTest executable whose tests are registered with CTest under the given labels. The
# label asan marks a suite that `make test` also runs in the AddressSanitizer build; it labels the
# whole folder, so keep suites without it in other folders.
function(tovrin_gtest name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TOVRIN_GTESTS ${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TOVRIN_FIXTURES_DIR="${TOVRIN_FIXTURES_DIR}"
    TOVRIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TOVRIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The discovered tests take one label through PROPERTIES; asan goes on the folder instead (a
  # folder's label covers every test in it and below).
  set(labels ${T_LABELS})
  if("asan" IN_LIST labels)
    list(REMOVE_ITEM labels asan)
    set_property(DIRECTORY APPEND PROPERTY LABELS asan)
    add_dependencies(tovrin_asan_suites ${name})
  endif()
  set(props LABELS "${labels}")
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
endfunction()

# tovrin_gui_tests(PREFIX <name> MODULE <python module> SUITES <classes...> [ENV <k=v...>])
# One CTest entry (label gui) per Python test class in the calling folder's gui/ folder. Each runs
# on a private session bus and starts its own X server and application; a suite that skips (no
# application built) is reported as skipped, not passed. Its waits follow the application, however
# slow a loaded machine makes it; the time limit only stops a suite that hangs.
function(tovrin_gui_tests)
  cmake_parse_arguments(G "" "PREFIX;MODULE" "SUITES;ENV" ${ARGN})
  find_program(TOVRIN_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  # The suites import their shared helpers as the package `support` of the tests folder.
  set(env "TOVRIN_BINARY=$<TARGET_FILE:tovrin>" "TOVRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "PYTHONDONTWRITEBYTECODE=1"
      "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests" ${G_ENV})
  foreach(suite IN LISTS G_SUITES)
    add_test(NAME ${G_PREFIX}.${suite}
      COMMAND ${TOVRIN_DBUS_RUN_SESSION} -- /usr/bin/python3 -m unittest -v ${G_MODULE}.${suite}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/gui)
    set_tests_properties(${G_PREFIX}.${suite} PROPERTIES LABELS gui TIMEOUT 1800 PROCESSORS 2
      SKIP_REGULAR_EXPRESSION "skipped '" ENVIRONMENT "${env}")
  endforeach()
endfunction()

# The targets defined in `dir` and in every folder below it.
function(_tovrin_targets_below dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tovrin_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# tovrin_window_suites_target(): called once the whole tree is defined. The target
# tovrin_window_suites builds what the window suites run (the application with its page, the
# dictionaries, the tools, the test helpers and the files custom targets make, as the test
# recording): every target but the GoogleTest suites and the benchmarks, which `make test` builds
# while the window suites already run. The folder window-suites/ runs the same suites as the build
# folder, with a log and times of its own, so the window suites' ctest run and the headless
# suites' run beside it do not write over each other's.
function(tovrin_window_suites_target)
  _tovrin_targets_below(${CMAKE_SOURCE_DIR} targets)
  get_property(gtests GLOBAL PROPERTY TOVRIN_GTESTS)
  set(needed)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(type STREQUAL "INTERFACE_LIBRARY" OR target IN_LIST gtests OR target STREQUAL "tovrin_asan_suites"
       OR dir MATCHES "^${CMAKE_SOURCE_DIR}/bench(/|$)")
      continue()
    endif()
    list(APPEND needed ${target})
  endforeach()
  add_custom_target(tovrin_window_suites)
  add_dependencies(tovrin_window_suites ${needed})
  file(WRITE ${CMAKE_BINARY_DIR}/window-suites/CTestTestfile.cmake "subdirs(\"${CMAKE_BINARY_DIR}\")\n")
endfunction()

# tovrin_fuzzer(<target> SOURCES <files...> LINKS <targets...>)
# One libFuzzer executable in the build folder's top (only in the TOVRIN_FUZZ build).
function(tovrin_fuzzer target)
  cmake_parse_arguments(F "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE ${F_LINKS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
