/*
 * Declares what is read from stored ink at each level, from container down to stroke properties.
 * The levels are joined by ids, not by nested structs, so each object is parsed on its own. The
 * two parsers that take a context use it for warnings about gaps they tolerate.
 */
#pragma once
// Ink containers, ink data, strokes and stroke properties.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/onenote/parse_context.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct InkContainerData {
  std::optional<ExGuid> ink_data;
  // A missing list and an empty one are told apart.
  std::optional<std::vector<ExGuid>> children;
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::optional<float> scaling_x;
  std::optional<float> scaling_y;
  std::optional<Time> last_modified;
};

struct InkDataNodeData {
  std::vector<ExGuid> strokes;
  // Left, top, right, bottom as stored.
  std::optional<std::array<std::uint32_t, 4>> bounding_box;
};

// The order is part of the stored format: the parser casts 0, 1 and 2 straight to these values, so
// reordering changes how files are read.
enum class InkBias : std::uint8_t { Handwriting, Drawing, Both };

struct InkStrokeData {
  // Signed numbers as decode_ink_path returns them, not yet split into points.
  std::vector<std::int64_t> path;
  InkBias bias = InkBias::Both;
  std::optional<std::uint32_t> language_code;
  // Required, so it is set after a successful parse.
  ExGuid properties;
};

struct StrokePropertiesData {
  // Empty when the property is absent.
  std::vector<InkDimension> dimensions;
  std::optional<std::uint32_t> color;
  float width = 0;
  float height = 0;
  std::optional<std::uint8_t> pen_tip;
  std::optional<std::uint8_t> raster_operation;
  std::optional<std::uint8_t> transparency;
  bool antialiased = false;
  bool fit_to_curve = false;
  bool ignore_pressure = false;
};

ErrorOr<InkContainerData> parse_ink_container(const Object& object);
ErrorOr<InkDataNodeData> parse_ink_data_node(const Object& object, onenote::ParseContext& context);
ErrorOr<InkStrokeData> parse_ink_stroke_node(const Object& object, onenote::ParseContext& context);
ErrorOr<StrokePropertiesData> parse_ink_stroke_properties(const Object& object);

}  // namespace tovrin::parser
