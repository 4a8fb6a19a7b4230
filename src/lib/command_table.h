#pragma once
// Every front-end command by name: how it runs and which function answers it.
#include <span>
#include <string_view>

#include "lib/command.h"

namespace tovrin {

struct CommandEntry {
  std::string_view name;
  Mode mode;
  // Pool commands: the text that starts the answer when their work fails to complete,
  // as "<prefix>: <task's failure>"; empty where the answer is the task's failure alone.
  // A text ending in "." is the whole answer, with no reason appended.
  std::string_view join_failure;
  // Null while the command's module is not built; the name is then unknown.
  CommandFn fn;
};

std::span<const CommandEntry> command_table();

// Exact, case-sensitive match; null when the name is unknown or its command is not built.
const CommandEntry* find_command(std::string_view name);

// True for a command that reads its arguments from the request's JSON text itself.
bool reads_request_text(std::string_view name);

}  // namespace tovrin
