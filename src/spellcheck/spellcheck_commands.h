#pragma once
// The six spell-check commands. spellcheck_ensure, spellcheck_check and spellcheck_suggest run on
// the worker pool; the other three inside the dispatching call.
#include "core/args.h"
#include "core/command.h"

namespace tovrin::spellcheck {

CommandResult spellcheck_languages(const Args& args, CommandContext& ctx);
CommandResult spellcheck_state(const Args& args, CommandContext& ctx);
CommandResult spellcheck_set_custom_words(const Args& args, CommandContext& ctx);
CommandResult spellcheck_ensure(const Args& args, CommandContext& ctx);
CommandResult spellcheck_check(const Args& args, CommandContext& ctx);
CommandResult spellcheck_suggest(const Args& args, CommandContext& ctx);

}  // namespace tovrin::spellcheck
