#pragma once
// The page's update commands.
#include "core/command.h"

namespace tovrin::app_update {

CommandResult check_app_update(const Args& args, CommandContext& ctx);
// Answers only on failure: on success the application is replaced and started again.
CommandResult install_app_update(const Args& args, CommandContext& ctx);

}  // namespace tovrin::app_update
