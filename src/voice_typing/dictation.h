#pragma once
// One listening session at a time, kept in the managed state: audio from the source goes through
// the recognizer on a thread of its own, and what it hears reaches the page as events.
//   "voice-typing-started"  {language}  the engine listens (in that language)
//   "voice-typing-partial"  {text}      the words of the utterance under way, so far
//   "voice-typing-final"    {text}      the utterance's words, after a pause or at the end
//   "voice-typing-ended"    {reason, error?}  listening stopped; no event of the session follows
// A session started with a tag (the page's name for it) carries it in every event as "session", so
// the events of a session told to end, which may still come, are not taken for those of the next.
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
  // Test builds only: the model is loaded once this file exists, as a slow machine would take
  // its time over it.
  std::optional<std::filesystem::path> model_gate;
};

// The page's name for a session; absent when it gave none.
using SessionTag = std::optional<std::uint64_t>;

class Session;

class Dictation {
 public:
  Dictation();
  ~Dictation();
  Dictation(const Dictation&) = delete;
  Dictation& operator=(const Dictation&) = delete;

  bool listening();
  // Ends the session under way, if any, and starts a new one. The error is the sentence for the
  // user; nothing listens then.
  std::expected<void, std::string> start(Host& host, const DictationSettings& settings, SessionTag tag);
  // Ends the session under way, if any (with a tag, only the session of that tag); its microphone
  // closes at once, and its last events follow from its own thread.
  void stop(EndReason reason, SessionTag tag = std::nullopt);
  // Ends every session and waits until their threads are done, so no event follows: for the end
  // of the window, before the host that carries the events goes.
  void close(EndReason reason);

 private:
  // Joins the ended sessions whose threads are done.
  void reap();

  std::mutex mutex_;
  std::unique_ptr<Session> session_;
  // Sessions told to end whose threads are still finishing (a model that is still loading).
  std::vector<std::unique_ptr<Session>> ending_;
};

}  // namespace tovrin::voice_typing
