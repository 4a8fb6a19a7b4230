// Listens to each WAV file named as the microphone would deliver it (in real time) and prints one
// JSON line per file: the final texts, and the milliseconds from the end of its speech (given, in
// seconds from the file's start, after the file's path) to the last final text.
//   voice_typing_bench FILE SPEECH_END_S [FILE SPEECH_END_S...]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/host.h"
#include "voice_typing/dictation.h"
#include "voice_typing/pocketsphinx_recognizer.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimingHost : public tovrin::Host {
 public:
  void emit(std::string_view event, const tovrin::json& payload) override {
    std::lock_guard lock(mutex_);
    if (event == "voice-typing-final") {
      text_ += (text_.empty() ? "" : " ") + payload["text"].get<std::string>();
      last_final_ = Clock::now();
    }
    if (event == "voice-typing-ended") ended_ = true;
    changed_.notify_all();
  }
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::string>&) override { return std::nullopt; }
  std::expected<void, std::string> open_with_system(const std::string&) override { return {}; }
  std::expected<void, std::string> show_notification(tovrin::Notification) override { return {}; }

  void wait_ended() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_; });
  }
  std::string text_;
  Clock::time_point last_final_{};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrin::voice_typing;
  for (int i = 1; i + 1 < argc; i += 2) {
    TimingHost host;
    Dictation dictation;
    const auto started = Clock::now();
    auto ok =
        dictation.start(host, {installed_model_folder(), std::filesystem::path(argv[i]), std::nullopt}, std::nullopt);
    if (!ok) {
      std::fprintf(stderr, "%s: %s\n", argv[i], ok.error().c_str());
      return 1;
    }
    host.wait_ended();
    const auto speech_end =
        started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::stod(argv[i + 1])));
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(host.last_final_ - speech_end).count();
    tovrin::json line = {{"file", argv[i]}, {"text", host.text_}, {"final_after_ms", delay}};
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  }
  return 0;
}
