/*
 * Starts and stops dictation on behalf of the page. Each command reads the optional session tag,
 * then acts on the Dictation object in the managed state; null reports success, and what is heard
 * comes later as events.
 */
#include "voice_typing/voice_typing_commands.h"

#include <cstdlib>

#include "base/error_or.h"
#include "core/app_state.h"
#include "voice_typing/pocketsphinx_recognizer.h"

namespace tovrin::voice_typing {

DictationSettings dictation_settings() {
  DictationSettings settings{installed_model_folder(), std::nullopt, std::nullopt};
#ifdef TOVRIN_AUTOMATION
  // An unset or empty variable leaves the default in place.
  if (const char* model = std::getenv("TOVRIN_VOICE_TYPING_MODEL"); model && *model) settings.model_folder = model;
  if (const char* recording = std::getenv("TOVRIN_VOICE_TYPING_RECORDING"); recording && *recording) {
    settings.recording = recording;
  }
  if (const char* gate = std::getenv("TOVRIN_VOICE_TYPING_MODEL_GATE"); gate && *gate) settings.model_gate = gate;
#endif
  return settings;
}

namespace {

std::expected<SessionTag, std::string> session_tag(const Args& args) {
  return args.optional<std::uint64_t>("session", json_values::read_u64);
}

}  // namespace

CommandResult start_voice_typing(const Args& args, CommandContext& ctx) {
  const SessionTag tag = TOVRIN_TRY(session_tag(args));
  auto& dictation = ctx.state.get<Dictation>();
  // Untagged, the same chord starts and stops; a tagged start always begins its own session.
  if (!tag && dictation.listening()) {
    dictation.stop(EndReason::Stopped);
    return nullptr;
  }
  // Settings are built anew for each start, and the session keeps its own copy.
  TOVRIN_TRY(dictation.start(ctx.host, dictation_settings(), tag));
  return nullptr;
}

CommandResult stop_voice_typing(const Args& args, CommandContext& ctx) {
  const SessionTag tag = TOVRIN_TRY(session_tag(args));
  // With session 7 under way, a stop tagged 6 leaves it listening; a stop without a tag ends it.
  ctx.state.get<Dictation>().stop(EndReason::Stopped, tag);
  return nullptr;
}

}  // namespace tovrin::voice_typing
