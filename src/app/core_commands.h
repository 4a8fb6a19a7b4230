#pragma once
// The application core's own commands.
#include <cstdint>

#include "core/command.h"

namespace tovrin::app {

CommandResult data_folder(const Args& args, CommandContext& ctx);
CommandResult set_titlebar_theme(const Args& args, CommandContext& ctx);
CommandResult get_system_specs(const Args& args, CommandContext& ctx);

// The tier and model recommended for a memory size in whole GiB.
struct SystemSpecs {
  std::uint64_t ram_gb;
  const char* tier;
  const char* recommended_model;
};
SystemSpecs system_specs_for(std::uint64_t total_bytes);

}  // namespace tovrin::app
