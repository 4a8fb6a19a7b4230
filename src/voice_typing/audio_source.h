#pragma once
// Audio for the recognizer through GStreamer: the desktop's default input (autoaudiosrc, which
// finds PipeWire, PulseAudio or ALSA), or in test builds a recorded WAV file played at its own
// pace, both turned into 16 kHz mono 16-bit samples. Nothing is written anywhere.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::voice_typing {

inline constexpr const char* kNoMicrophone = "No microphone was found. Connect one and try again.";

struct AudioHandlers {
  // On GStreamer's streaming thread.
  std::function<void(std::vector<std::int16_t> samples)> samples;
  // The source failed after it started (the device went away, the server dropped it).
  std::function<void(std::string detail)> failed;
  // A recording reached its end.
  std::function<void()> ended;
};

class AudioSource {
 public:
  virtual ~AudioSource() = default;
};

// Starts the audio flowing; the error is the sentence for the user. `recording` empty: the
// microphone. Destroying the source stops it; no handler runs after that.
std::expected<std::unique_ptr<AudioSource>, std::string> open_audio(
    const std::optional<std::filesystem::path>& recording, AudioHandlers handlers);

}  // namespace tovrin::voice_typing
