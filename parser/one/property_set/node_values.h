#pragma once
// The small values that several node readers produce, and the warnings they collect instead of
// failing. Colours and alignments are decoded here once; times stay as the file stores them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/errors.h"
#include "parser/ids.h"

namespace tovrin::parser {

// A raw 32-bit time: seconds since 1980-01-01.
using Time = std::uint32_t;
// A raw 64-bit time: 100-nanosecond intervals since 1601-01-01.
using Timestamp = std::uint64_t;

// An opaque colour; a stored alpha of 0 is fully opaque.
struct Color {
  std::uint8_t alpha = 255;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Color&) const = default;
};
Color color_from_u32(std::uint32_t value);

// A text colour that may be automatic.
struct ColorRef {
  enum class Kind : std::uint8_t { Auto, Manual };
  Kind kind = Kind::Auto;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool is_auto() const { return kind == Kind::Auto; }
  bool operator==(const ColorRef&) const = default;
};
// Fails with "invalid color ref: 0x........" for the values between automatic and manual.
ErrorOr<ColorRef> color_ref_from_u32(std::uint32_t value);

enum class ParagraphAlignment : std::uint8_t { Unknown, Left, Center, Right };
std::string_view paragraph_alignment_name(ParagraphAlignment alignment);

// The page a warning belongs to: its GUID and the title known when the warning arose.
struct PageLabel {
  Guid guid;
  std::string title;
  bool operator==(const PageLabel&) const = default;
};

struct ParseWarning {
  std::string message;
  std::optional<PageLabel> page;
  bool operator==(const ParseWarning&) const = default;
};

// Appends in arrival order; nothing is ever removed.
void push_parse_warning(std::vector<ParseWarning>& warnings, ParseWarning warning);

// The kind itself when the reader knows it by name, otherwise 0x20000 (no known kind).
std::uint32_t jcid_of(std::uint32_t raw);

}  // namespace tovrin::parser
