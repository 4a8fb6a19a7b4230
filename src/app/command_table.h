#pragma once
// Every front-end command by name: how it runs and which function answers it.
#include <span>
#include <string_view>

#include "core/command.h"

namespace tovrin::app {

// Every command of the application, grouped by module.
CommandTable command_table();

// find_command over the application's table.
const CommandEntry* find_command(std::string_view name);

}  // namespace tovrin::app
