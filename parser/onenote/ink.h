#pragma once
// Ink: handwriting and drawings, as strokes of points with their pen, grouped as the page nests
// them. Coordinates and pen sizes are in HIMETRIC after the drawing's scaling.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::onenote {

// One recognised handwritten word.
struct RecognizedWord {
  // The recognised texts, best first.
  std::vector<std::string> alternatives;
  std::optional<std::uint16_t> language;
  // The numeric part of the word object's id.
  std::uint32_t word_index = 0;
  bool operator==(const RecognizedWord&) const = default;
};

struct InkPoint {
  float x = 0;
  float y = 0;
  bool operator==(const InkPoint&) const = default;
};

struct InkBoundingBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const InkBoundingBox&) const = default;
};

struct InkStroke {
  std::vector<InkPoint> path;
  std::optional<RecognizedWord> recognized_word;
  std::optional<std::uint32_t> color;
  float width = 0;
  float height = 0;
  std::optional<std::uint8_t> pen_tip;
  std::optional<std::uint8_t> transparency;
};

// A drawing (strokes) or a group of nested ink.
struct Ink {
  enum class Kind : std::uint8_t { Drawing, Group };
  Kind kind = Kind::Drawing;
  std::vector<InkStroke> strokes;  // a drawing's
  std::vector<Ink> children;       // a group's
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::optional<InkBoundingBox> bounding_box;
};

}  // namespace tovrin::onenote
