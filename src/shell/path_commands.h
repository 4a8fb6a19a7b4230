#pragma once
// The path plugin's text operations on "/"-separated paths; resolve_directory is in the plugin.
#include <string_view>

#include "core/command.h"

namespace tovrin::shell {

// basename, dirname, extname, is_absolute, join, normalize and resolve; nullopt for any other name.
std::optional<CommandResult> path_text_command(std::string_view command, const Request& request);

}  // namespace tovrin::shell
