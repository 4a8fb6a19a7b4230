#pragma once
// Voice typing: start_voice_typing starts listening, or ends the listening under way;
// stop_voice_typing ends it. Both run inside the dispatching call. The page names its sessions
// ({session}: a whole number, carried by their events); a stop so named ends that session only.
#include "core/args.h"
#include "core/command.h"
#include "voice_typing/dictation.h"

namespace tovrin::voice_typing {

CommandResult start_voice_typing(const Args& args, CommandContext& ctx);
CommandResult stop_voice_typing(const Args& args, CommandContext& ctx);

// The model and the microphone; test builds may name another model folder
// (TOVRIN_VOICE_TYPING_MODEL), a WAV recording to hear (TOVRIN_VOICE_TYPING_RECORDING) and a file
// whose appearance lets the model load (TOVRIN_VOICE_TYPING_MODEL_GATE).
DictationSettings dictation_settings();

}  // namespace tovrin::voice_typing
