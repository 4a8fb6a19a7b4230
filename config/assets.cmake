# The embedded front-end: frontend/ is built with Vite into the build tree's dist/, then tovrin-asset-table
# compresses every file of dist/ with brotli into a generated C++ table (with the script hashes
# of the content-security policy) that is compiled into tovrin_config.
pkg_check_modules(BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_executable(tovrin-asset-table ${CMAKE_SOURCE_DIR}/tools/asset_table/asset_table.cpp)
target_link_libraries(tovrin-asset-table PRIVATE PkgConfig::BROTLI_ENC OpenSSL::Crypto)
set_target_properties(tovrin-asset-table PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(TOVRIN_FRONTEND_DIR ${CMAKE_SOURCE_DIR}/frontend)
# Each build tree builds the page into a folder of its own; a release's holds no test hooks.
set(TOVRIN_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
if(TOVRIN_AUTOMATION)
  set(page_test_hooks 1)
else()
  set(page_test_hooks 0)
endif()
if(NOT EXISTS ${TOVRIN_FRONTEND_DIR}/node_modules)
  message(FATAL_ERROR "frontend/node_modules is missing: run scripts/install-deps (it runs npm ci) first")
endif()
find_program(TOVRIN_NPM npm REQUIRED)
# The editor sandbox page, built beside the application in a test build only.
set(sandbox_page)
if(TOVRIN_AUTOMATION)
  set(sandbox_page COMMAND ${CMAKE_COMMAND} -E env TOVRIN_PAGE_TEST_HOOKS=1
      ${TOVRIN_NPM} run --silent build:sandbox -- --outDir ${TOVRIN_DIST_DIR})
endif()

file(GLOB_RECURSE frontend_inputs CONFIGURE_DEPENDS
  ${TOVRIN_FRONTEND_DIR}/src/* ${TOVRIN_FRONTEND_DIR}/public/* ${TOVRIN_FRONTEND_DIR}/test/*)
list(APPEND frontend_inputs
  ${TOVRIN_FRONTEND_DIR}/index.html ${TOVRIN_FRONTEND_DIR}/editor-sandbox.html ${TOVRIN_FRONTEND_DIR}/package.json
  ${TOVRIN_FRONTEND_DIR}/package-lock.json ${TOVRIN_FRONTEND_DIR}/vite.config.ts
  ${TOVRIN_FRONTEND_DIR}/vite.sandbox.config.ts ${TOVRIN_FRONTEND_DIR}/fontFaces.ts
  ${TOVRIN_FRONTEND_DIR}/tsconfig.json)

# The page's typed command functions, generated from the core's table of commands.
set(page_commands ${TOVRIN_FRONTEND_DIR}/src/host/commands.ts)
add_custom_command(OUTPUT ${page_commands}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/src/app/commands.def -DOUTPUT=${page_commands}
          -P ${CMAKE_SOURCE_DIR}/src/app/command_table_ts.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/src/app/commands.def ${CMAKE_SOURCE_DIR}/src/app/command_table_ts.cmake
  COMMENT "Writing the page's command functions"
  VERBATIM)
list(REMOVE_ITEM frontend_inputs ${page_commands})

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
set(dist_stamp ${CMAKE_BINARY_DIR}/generated/front-end-dist.stamp)
add_custom_command(OUTPUT ${dist_stamp}
  COMMAND ${CMAKE_COMMAND} -E env TOVRIN_PAGE_TEST_HOOKS=${page_test_hooks}
          ${TOVRIN_NPM} run --silent build -- --outDir ${TOVRIN_DIST_DIR}
  ${sandbox_page}
  COMMAND ${CMAKE_COMMAND} -E touch ${dist_stamp}
  WORKING_DIRECTORY ${TOVRIN_FRONTEND_DIR}
  DEPENDS ${frontend_inputs} ${page_commands} tovrin-engine-wasm ${TOVRIN_ENGINE_WASM}
  COMMENT "Building the front-end into ${TOVRIN_DIST_DIR}"
  VERBATIM)

set(asset_table ${CMAKE_BINARY_DIR}/generated/front_end_assets.cpp)
add_custom_command(OUTPUT ${asset_table}
  COMMAND tovrin-asset-table ${TOVRIN_DIST_DIR} ${asset_table}
  DEPENDS tovrin-asset-table ${dist_stamp}
  COMMENT "Embedding the front-end"
  VERBATIM)
target_sources(tovrin_config PRIVATE ${asset_table})
