#include "voice_typing/voice_typing_commands.h"

#include <cstdlib>

#include "base/error_or.h"
#include "core/app_state.h"
#include "voice_typing/pocketsphinx_recognizer.h"

namespace tovrin::voice_typing {

DictationSettings dictation_settings() {
  DictationSettings settings{installed_model_folder(), std::nullopt};
#ifdef TOVRIN_AUTOMATION
  if (const char* model = std::getenv("TOVRIN_VOICE_TYPING_MODEL"); model && *model) settings.model_folder = model;
  if (const char* recording = std::getenv("TOVRIN_VOICE_TYPING_RECORDING"); recording && *recording) {
    settings.recording = recording;
  }
#endif
  return settings;
}

CommandResult start_voice_typing(const Args&, CommandContext& ctx) {
  auto& dictation = ctx.state.get<Dictation>();
  // The same button starts and stops.
  if (dictation.listening()) {
    dictation.stop(EndReason::Stopped);
    return nullptr;
  }
  TOVRIN_TRY(dictation.start(ctx.host, dictation_settings()));
  return nullptr;
}

CommandResult stop_voice_typing(const Args&, CommandContext& ctx) {
  ctx.state.get<Dictation>().stop(EndReason::Stopped);
  return nullptr;
}

}  // namespace tovrin::voice_typing
