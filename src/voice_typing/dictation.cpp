#include "voice_typing/dictation.h"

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
  Session(Host& host, DictationSettings settings) : host_(host), settings_(std::move(settings)) {}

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
    source_ = std::move(*source);
    thread_ = std::thread([this] { run(); });
    return {};
  }

  void end(EndReason reason) {
    std::lock_guard lock(mutex_);
    if (!end_) end_ = reason;
    wake_.notify_one();
  }

  // Neither ended nor told to end.
  bool listening() {
    std::lock_guard lock(mutex_);
    return !finished_ && !end_;
  }

 private:
  void emit(const char* event, json payload) { host_.emit(event, payload); }

  void run() {
    const auto deadline = std::chrono::steady_clock::now() + kLongestListening;
    auto recognizer = open_recognizer(settings_.model_folder);
    std::optional<EndReason> reason;
    std::string error;
    if (!recognizer) {
      reason = EndReason::Failed;
      error = recognizer.error();
    } else {
      emit("voice-typing-started", {{"language", kModelLanguage}});
      reason = listen(**recognizer, deadline);
      if (reason == EndReason::Failed) error = "The microphone stopped working.";
    }
    // Stopped before anything else runs on this thread: no more audio, no more events after "ended".
    source_.reset();
    if (recognizer) {
      if (auto text = (*recognizer)->finish()) emit("voice-typing-final", {{"text", *text}});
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

std::expected<void, std::string> Dictation::start(Host& host, const DictationSettings& settings) {
  if (auto model = check_model(settings.model_folder); !model) return std::unexpected(model.error());
  std::lock_guard lock(mutex_);
  // A session that was told to end may still be finishing; one microphone pipeline at a time.
  session_.reset();
  auto session = std::make_unique<Session>(host, settings);
  if (auto started = session->start(); !started) return std::unexpected(started.error());
  session_ = std::move(session);
  return {};
}

void Dictation::stop(EndReason reason) {
  std::lock_guard lock(mutex_);
  if (session_) session_->end(reason);
}

}  // namespace tovrin::voice_typing
