# Writes the page's typed command functions (OUTPUT) from the core's table of commands (INPUT,
# commands.def): one function per command, named after it in camelCase, taking the argument keys the
# command reads with their types and answering its result's type. The test app.command_table_page
# checks the result against `tovrin-invoke --list`, so the two cannot disagree.
file(STRINGS ${INPUT} lines REGEX "^TOVRIN_COMMAND\\(")
if(NOT lines)
  message(FATAL_ERROR "commands.def: no command entries found")
endif()
set(modes_Immediate immediate)
set(modes_Pool pool)
set(modes_Serial serial)
set(functions "")
set(table_rows "")
set(named_types "")

# Appends to named_types the records a type names (declared in host/commandTypes.ts).
function(collect_named_types type)
  string(REGEX MATCHALL "[A-Z][A-Za-z0-9]*" names "${type}")
  set(all ${named_types} ${names})
  set(named_types ${all} PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  if(NOT line MATCHES
     "^TOVRIN_COMMAND\\(([a-z0-9_]+), (Immediate|Pool|Serial), \"[^\"]*\", [A-Za-z0-9_:]+, (Keys|KeysText|KeysBytes|Bytes), (.*), ([^ ,]+)\\)$")
    message(FATAL_ERROR "commands.def: cannot read \"${line}\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(mode ${modes_${CMAKE_MATCH_2}})
  set(input ${CMAKE_MATCH_3})
  set(arguments "${CMAKE_MATCH_4}")
  set(result "${CMAKE_MATCH_5}")
  collect_named_types("${result}")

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

  string(REGEX MATCHALL "TOVRIN_(ARG|OPTIONAL)\\([A-Za-z0-9_]+, [^ ]+\\)" items "${arguments}")
  string(JOIN " " reread ${items})
  if(NOT reread STREQUAL arguments)
    message(FATAL_ERROR "commands.def: cannot read the arguments of ${name}: \"${arguments}\"")
  endif()
  set(fields "")
  set(key_list "")
  set(all_optional TRUE)
  foreach(item IN LISTS items)
    string(REGEX MATCH "^TOVRIN_(ARG|OPTIONAL)\\(([A-Za-z0-9_]+), (.+)\\)$" _ "${item}")
    set(key ${CMAKE_MATCH_2})
    set(type "${CMAKE_MATCH_3}")
    collect_named_types("${type}")
    if(CMAKE_MATCH_1 STREQUAL "OPTIONAL")
      # The core takes null as absent.
      string(APPEND fields "${key}?: ${type} | null; ")
      string(APPEND key_list "\"${key}?\", ")
    else()
      string(APPEND fields "${key}: ${type}; ")
      string(APPEND key_list "\"${key}\", ")
      set(all_optional FALSE)
    endif()
  endforeach()
  string(REGEX REPLACE ", $" "" key_list "${key_list}")
  string(REGEX REPLACE "; $" "" fields "${fields}")

  if(input STREQUAL "Bytes")
    string(APPEND functions
      "    ${function}: (body: Uint8Array, headers?: Record<string, string>): Promise<${result}> =>\n"
      "      invoke<${result}>(\"${name}\", body, headers && { headers }),\n")
  elseif(input STREQUAL "KeysBytes")
    # The key `bytes` goes as the body, the others beside it.
    string(REGEX REPLACE "(^|; )bytes: number\\[\\]" "" others "${fields}")
    string(REGEX REPLACE "^; " "" others "${others}")
    string(APPEND functions
      "    ${function}: (bytes: Uint8Array, args: { ${others} }): Promise<${result}> =>\n"
      "      invoke<${result}>(\"${name}\", bytes, { args }),\n")
  elseif(items STREQUAL "")
    string(APPEND functions "    ${function}: (): Promise<${result}> => invoke<${result}>(\"${name}\", {}),\n")
  elseif(all_optional)
    string(APPEND functions
      "    ${function}: (args: { ${fields} } = {}): Promise<${result}> => invoke<${result}>(\"${name}\", args),\n")
  else()
    string(APPEND functions
      "    ${function}: (args: { ${fields} }): Promise<${result}> => invoke<${result}>(\"${name}\", args),\n")
  endif()
  string(APPEND table_rows "  ${name}: { mode: \"${mode}\", keys: [${key_list}] },\n")
endforeach()

list(REMOVE_DUPLICATES named_types)
list(SORT named_types)
string(JOIN ", " imports ${named_types})
file(WRITE ${OUTPUT} "// Generated from src/app/commands.def by the build; edit that table instead.
import { invoke as bridgeInvoke, type Invoke } from \"./bridge\";
import type { ${imports} } from \"./commandTypes\";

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
