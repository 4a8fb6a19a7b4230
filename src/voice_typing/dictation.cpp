#include "voice_typing/dictation.h"

#include <algorithm>
#include <iterator>

#include "core/log.h"
#include "voice_typing/audio_source.h"
#include "voice_typing/pocketsphinx_recognizer.h"

namespace tovrin::voice_typing {

const char* reason_name(EndReason reason) {
  switch (reason) {
    case EndReason::Stopped: return "stopped";
    case EndReason::Silence: return "silence";
    case EndReason::TimeLimit: return "time-limit";
    case EndReason::FocusLost: return "focus-lost";
    case EndReason::WindowClosed: return "window-closed";
    case EndReason::AudioEnded: return "audio-ended";
    case EndReason::Failed: return "failed";
  }
  return "stopped";
}

// The audio arrives on GStreamer's thread and waits in a queue; the session's own thread loads the
// model (seconds, so audio spoken meanwhile is kept) and runs the recognizer.
class Session {
 public:
  Session(Host& host, DictationSettings settings, SessionTag tag)
      : host_(host), settings_(std::move(settings)), tag_(tag) {}

  ~Session() {
    end(EndReason::Stopped);
    if (thread_.joinable()) thread_.join();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::expected<void, std::string> start() {
    AudioHandlers handlers;
    handlers.samples = [this](std::vector<std::int16_t> samples) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(samples));
      wake_.notify_one();
    };
    handlers.failed = [this](std::string detail) {
      log_diagnostic("voice typing: the audio stopped: " + detail);
      std::lock_guard lock(mutex_);
      if (!end_) end_ = EndReason::Failed;
      wake_.notify_one();
    };
    handlers.ended = [this] {
      std::lock_guard lock(mutex_);
      audio_ended_ = true;
      wake_.notify_one();
    };
    auto source = open_audio(settings_.recording, std::move(handlers));
    if (!source) return std::unexpected(source.error());
    source_ = std::move(*source);  // no other thread runs yet
    thread_ = std::thread([this] { run(); });
    return {};
  }

  // The microphone closes here and now, even while the model is still loading on the thread.
  void end(EndReason reason) {
    {
      std::lock_guard lock(mutex_);
      if (!end_) end_ = reason;
      wake_.notify_one();
    }
    close_audio();
  }

  // Neither ended nor told to end.
  bool listening() {
    std::lock_guard lock(mutex_);
    return !finished_ && !end_;
  }

  bool finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  const SessionTag& tag() const { return tag_; }

 private:
  void emit(const char* event, json payload) {
    if (tag_) payload["session"] = *tag_;
    host_.emit(event, payload);
  }

  // The source is destroyed outside the session's lock: its handlers take that lock, and the
  // source waits for them as it closes.
  void close_audio() {
    std::unique_ptr<AudioSource> source;
    {
      std::lock_guard lock(source_mutex_);
      source.swap(source_);
    }
  }

  // The reason the session was told to end, if it was.
  std::optional<EndReason> told_to_end() {
    std::lock_guard lock(mutex_);
    return end_;
  }

  // Test builds may hold the model back until a file appears; a session told to end meanwhile
  // waits no longer.
  void wait_for_model_gate() {
    if (!settings_.model_gate) return;
    std::unique_lock lock(mutex_);
    std::error_code ec;
    while (!end_ && !std::filesystem::exists(*settings_.model_gate, ec)) {
      wake_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }

  void run() {
    const auto deadline = std::chrono::steady_clock::now() + kLongestListening;
    wait_for_model_gate();
    std::unique_ptr<Recognizer> recognizer;
    std::optional<EndReason> reason;
    std::string error;
    // A session told to end before its model's turn to load comes loads nothing.
    auto opened = open_recognizer(settings_.model_folder, [this] { return listening(); });
    if (!opened) {
      reason = EndReason::Failed;
      error = opened.error();
    } else if (!*opened) {
      reason = told_to_end();
    } else {
      recognizer = std::move(*opened);
      // Told to end while the model loaded: it never listened.
      if (listening()) emit("voice-typing-started", {{"language", kModelLanguage}});
      reason = listen(*recognizer, deadline);
      if (reason == EndReason::Failed) error = "The microphone stopped working.";
    }
    // Stopped before anything else runs on this thread: no more audio, no more events after "ended".
    close_audio();
    if (recognizer) {
      if (auto text = recognizer->finish()) emit("voice-typing-final", {{"text", *text}});
    }
    {
      // Before the page hears of it: a start that answers the event begins a new session.
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    json ended = {{"reason", reason_name(*reason)}};
    if (!error.empty()) ended["error"] = error;
    emit("voice-typing-ended", ended);
  }

  EndReason listen(Recognizer& recognizer, std::chrono::steady_clock::time_point deadline) {
    const std::size_t silence_limit = static_cast<std::size_t>(kSilenceEnd.count()) * kSampleRate;
    std::size_t quiet = 0;  // samples since the last speech (or since the start)
    for (;;) {
      std::vector<std::int16_t> samples;
      {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, deadline, [&] { return end_ || audio_ended_ || !queue_.empty(); });
        if (end_) return *end_;
        if (queue_.empty()) {
          if (audio_ended_) return EndReason::AudioEnded;
          return EndReason::TimeLimit;
        }
        samples = std::move(queue_.front());
        queue_.pop_front();
      }
      for (auto& heard : recognizer.hear(samples)) {
        emit(heard.kind == Heard::Kind::Partial ? "voice-typing-partial" : "voice-typing-final",
             {{"text", std::move(heard.text)}});
      }
      quiet = recognizer.in_speech() ? 0 : quiet + samples.size();
      if (quiet >= silence_limit) return EndReason::Silence;
      if (std::chrono::steady_clock::now() >= deadline) return EndReason::TimeLimit;
    }
  }

  Host& host_;
  const DictationSettings settings_;
  const SessionTag tag_;
  std::mutex source_mutex_;
  std::unique_ptr<AudioSource> source_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::int16_t>> queue_;
  std::optional<EndReason> end_;
  bool audio_ended_ = false;
  bool finished_ = false;
};

Dictation::Dictation() = default;
Dictation::~Dictation() = default;

bool Dictation::listening() {
  std::lock_guard lock(mutex_);
  return session_ && session_->listening();
}

void Dictation::reap() {
  std::erase_if(ending_, [](const std::unique_ptr<Session>& session) { return session->finished(); });
}

std::expected<void, std::string> Dictation::start(Host& host, const DictationSettings& settings, SessionTag tag) {
  if (auto model = check_model(settings.model_folder); !model) return std::unexpected(model.error());
  std::lock_guard lock(mutex_);
  // One microphone at a time: the session under way lets go of it now, and finishes on its own
  // thread (a model still loading is not waited for here, on the UI thread).
  if (session_) {
    session_->end(EndReason::Stopped);
    ending_.push_back(std::move(session_));
  }
  reap();
  auto session = std::make_unique<Session>(host, settings, tag);
  if (auto started = session->start(); !started) return std::unexpected(started.error());
  session_ = std::move(session);
  return {};
}

void Dictation::stop(EndReason reason, SessionTag tag) {
  std::lock_guard lock(mutex_);
  if (session_ && (!tag || session_->tag() == tag)) session_->end(reason);
  reap();
}

void Dictation::close(EndReason reason) {
  std::vector<std::unique_ptr<Session>> sessions;
  {
    std::lock_guard lock(mutex_);
    if (session_) {
      session_->end(reason);
      sessions.push_back(std::move(session_));
    }
    std::ranges::move(ending_, std::back_inserter(sessions));
    ending_.clear();
  }
  // Outside the lock: a model still loading is waited for here.
  sessions.clear();
}

}  // namespace tovrin::voice_typing
