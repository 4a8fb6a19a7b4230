#pragma once
// The speech engine behind voice typing, kept behind one small interface so another engine can
// take its place: 16 kHz mono samples go in, partial and final texts come out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrin::voice_typing {

inline constexpr int kSampleRate = 16000;

struct Heard {
  enum class Kind { Partial, Final };
  Kind kind;
  std::string text;
};

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // What these samples brought: a partial text while someone speaks (only when it changed), a
  // final text when they pause.
  virtual std::vector<Heard> hear(std::span<const std::int16_t> samples) = 0;
  // True while the latest samples were speech.
  virtual bool in_speech() const = 0;
  // Ends the utterance under way: its final text, when anything was said.
  virtual std::optional<std::string> finish() = 0;
};

}  // namespace tovrin::voice_typing
