/*
 * Decodes packed 32-bit colours, names alignments and holds small helpers for warnings and object
 * kinds. Both colour forms keep red in the lowest byte and differ in how they read the top one.
 */
#include "parser/one/property_set/node_values.h"

#include <fmt/format.h>

#include "parser/one/property/known_ids.h"

namespace tovrin::parser {

Color color_from_u32(std::uint32_t value) {
  // The top byte stores transparency, so it is inverted: 0x00FF8040 gives alpha 255, red 0x40,
  // green 0x80 and blue 0xFF.
  return Color{static_cast<std::uint8_t>(255 - (value >> 24)), static_cast<std::uint8_t>(value & 0xFF),
               static_cast<std::uint8_t>((value >> 8) & 0xFF), static_cast<std::uint8_t>((value >> 16) & 0xFF)};
}

ErrorOr<ColorRef> color_ref_from_u32(std::uint32_t value) {
  // A top byte of 0xFF means automatic, whatever the lower 24 bits hold; a top byte of 0 means a
  // manual colour.
  if (value >= 0xFF000000u) return ColorRef{};
  if (value < 0x01000000u)
    return ColorRef{ColorRef::Kind::Manual, static_cast<std::uint8_t>(value & 0xFF),
                    static_cast<std::uint8_t>((value >> 8) & 0xFF), static_cast<std::uint8_t>((value >> 16) & 0xFF)};
  return make_error(ErrorKind::MalformedOneNoteFileData, fmt::format("invalid color ref: 0x{:08X}", value));
}

std::string_view paragraph_alignment_name(ParagraphAlignment alignment) {
  switch (alignment) {
    case ParagraphAlignment::Left: return "Left";
    case ParagraphAlignment::Center: return "Center";
    case ParagraphAlignment::Right: return "Right";
    case ParagraphAlignment::Unknown: break;
  }
  return "Unknown";
}

void push_parse_warning(std::vector<ParseWarning>& warnings, ParseWarning warning) {
  warnings.push_back(std::move(warning));
}

std::uint32_t jcid_of(std::uint32_t raw) { return known_jcid(JcId{raw}) ? raw : 0x20000; }

}  // namespace tovrin::parser
