#pragma once
// The user's own AI key, kept in the secret store, and the switched-off AI request bridge.
#include <string>
#include <string_view>

#include "core/command.h"

namespace tovrin::ai_pilot {

inline constexpr std::string_view kOwnAiKeyTarget = "Pemro/own-ai-key";

CommandResult own_ai_key_get(const Args& args, CommandContext& ctx);
CommandResult own_ai_key_set(const Args& args, CommandContext& ctx);
CommandResult ai_pilot_request(const Args& args, CommandContext& ctx);

}  // namespace tovrin::ai_pilot
