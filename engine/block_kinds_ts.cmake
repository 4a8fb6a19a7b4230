# Writes the front-end's BlockKind enum (OUTPUT) from the engine's table of block kinds (INPUT),
# so the two cannot disagree.
file(STRINGS ${INPUT} entries REGEX "^TOVRIN_BLOCK_KIND\\(")
set(text "// Generated from engine/block_kinds.def by the build; edit that table instead.\n\nexport enum BlockKind {\n")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^TOVRIN_BLOCK_KIND\\(([A-Za-z][A-Za-z0-9]*), *([0-9]+)\\)$")
    message(FATAL_ERROR "block_kinds.def: cannot read \"${entry}\"")
  endif()
  string(APPEND text "  ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2},\n")
endforeach()
string(APPEND text "}\n")
file(WRITE ${OUTPUT} "${text}")
