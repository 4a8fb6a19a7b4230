# Writes the page's typed command functions (OUTPUT) from the core's command table (INPUT): one
# function per command, named after it in camelCase, taking the argument keys the command reads (an
# optional key ends in "?" in the table). The test app.command_table_page checks the result against
# `tovrin-invoke --list`, so the two cannot disagree. An entry may break its line after any comma, as
# the formatter wraps long ones.
file(READ ${INPUT} table)
string(REGEX MATCHALL "{\"[a-z0-9_]+\",[ \n]*(Imm|Pool|Serial),[ \n]*\"[^\"]*\",[ \n]*[A-Za-z0-9_:]+,[ \n]*\"[^\"]*\"" entries "${table}")
if(NOT entries)
  message(FATAL_ERROR "command_table.cpp: no command entries found")
endif()
set(modes_Imm immediate)
set(modes_Pool pool)
set(modes_Serial serial)
set(functions "")
set(table_rows "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^{\"([a-z0-9_]+)\",[ \n]*(Imm|Pool|Serial),[ \n]*\"[^\"]*\",[ \n]*[A-Za-z0-9_:]+,[ \n]*\"([^\"]*)\"$" _ "${entry}")
  set(name ${CMAKE_MATCH_1})
  set(mode ${modes_${CMAKE_MATCH_2}})
  set(keys "${CMAKE_MATCH_3}")
  # read_note becomes readNote.
  string(REPLACE "_" ";" words ${name})
  set(function "")
  foreach(word IN LISTS words)
    if(function STREQUAL "")
      set(function ${word})
    else()
      string(SUBSTRING ${word} 0 1 first)
      string(TOUPPER ${first} first)
      string(SUBSTRING ${word} 1 -1 rest)
      string(APPEND function ${first}${rest})
    endif()
  endforeach()
  set(fields "")
  set(key_list "")
  set(all_optional TRUE)
  if(NOT keys STREQUAL "")
    string(REPLACE " " ";" key_items "${keys}")
    foreach(key IN LISTS key_items)
      if(key MATCHES "^(.*)\\?$")
        string(APPEND fields "${CMAKE_MATCH_1}?: unknown; ")
      else()
        string(APPEND fields "${key}: unknown; ")
        set(all_optional FALSE)
      endif()
      string(APPEND key_list "\"${key}\", ")
    endforeach()
  endif()
  string(REGEX REPLACE ", $" "" key_list "${key_list}")
  string(REGEX REPLACE "; $" "" fields "${fields}")
  if(keys STREQUAL "")
    string(APPEND functions "    ${function}: <T = unknown>(): Promise<T> => invoke<T>(\"${name}\", {}),\n")
  elseif(all_optional)
    string(APPEND functions "    ${function}: <T = unknown>(args: { ${fields} } = {}): Promise<T> => invoke<T>(\"${name}\", args),\n")
  else()
    string(APPEND functions "    ${function}: <T = unknown>(args: { ${fields} }): Promise<T> => invoke<T>(\"${name}\", args),\n")
  endif()
  string(APPEND table_rows "  ${name}: { mode: \"${mode}\", keys: [${key_list}] },\n")
endforeach()
file(WRITE ${OUTPUT} "// Generated from src/app/command_table.cpp by the build; edit that table instead.
import { invoke as bridgeInvoke, type Invoke } from \"./bridge\";

// Each command of the core as a function taking the argument keys it reads.
export function createCommands(invoke: Invoke) {
  return {
${functions}  };
}

export type Commands = ReturnType<typeof createCommands>;

export const commands: Commands = createCommands(bridgeInvoke);

// Every command with how the core runs it and the argument keys it reads.
export const COMMAND_TABLE = {
${table_rows}} as const;
")
