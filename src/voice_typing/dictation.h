#pragma once
// One listening session at a time, kept in the managed state: audio from the source goes through
// the recognizer on a thread of its own, and what it hears reaches the page as events.
//   "voice-typing-started"  {language}  the engine listens (in that language)
//   "voice-typing-partial"  {text}      the words of the utterance under way, so far
//   "voice-typing-final"    {text}      the utterance's words, after a pause or at the end
//   "voice-typing-ended"    {reason, error?}  listening stopped; no event of the session follows
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/host.h"

namespace tovrin::voice_typing {

inline constexpr std::chrono::seconds kSilenceEnd{5};
inline constexpr std::chrono::minutes kLongestListening{2};

enum class EndReason { Stopped, Silence, TimeLimit, FocusLost, WindowClosed, AudioEnded, Failed };
const char* reason_name(EndReason reason);

struct DictationSettings {
  std::filesystem::path model_folder;
  // A recording in place of the microphone (test builds only).
  std::optional<std::filesystem::path> recording;
};

class Session;

class Dictation {
 public:
  Dictation();
  ~Dictation();
  Dictation(const Dictation&) = delete;
  Dictation& operator=(const Dictation&) = delete;

  bool listening();
  // The error is the sentence for the user; nothing listens then.
  std::expected<void, std::string> start(Host& host, const DictationSettings& settings);
  // Ends the session under way, if any; its last events follow from its own thread.
  void stop(EndReason reason);

 private:
  std::mutex mutex_;
  std::unique_ptr<Session> session_;
};

}  // namespace tovrin::voice_typing
