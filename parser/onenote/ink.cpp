// Ink on a page or inside a paragraph: nested containers, drawings, strokes and their points.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "parser/one/property_set/ink_node.h"
#include "parser/onenote/builders.h"

namespace tovrin::onenote {
namespace {

// Turns stored ink nodes into Ink values: build_ink follows a container to its drawing or nested
// children, build_ink_data reads a drawing's strokes and box, and build_ink_stroke turns a
// stroke's flat number list into points. A container's scaling goes to its own strokes and box,
// while ink inside a paragraph enters through build_embedded_ink unscaled. Strokes take their word
// from context.stroke_words, so read_page_recognized_text must have run before the ink is built.
// The two GUIDs find x and y in a stroke's dimension list.
constexpr const char* kXDimension = "598a6a8f-52c0-4ba0-93af-af357411a561";
constexpr const char* kYDimension = "b53f9f75-04e0-4498-a7ee-c30dbb5a9011";

// min and max where a NaN operand gives the other operand.
float fmin_of(float a, float b) { return std::fmin(a, b); }
float fmax_of(float a, float b) { return std::fmax(a, b); }

// Smallest box around the children's boxes. Children without a box are skipped, and the result is
// empty when no child has one.
std::optional<InkBoundingBox> union_of(const std::vector<Ink>& children) {
  std::optional<InkBoundingBox> u;
  for (const Ink& child : children) {
    if (!child.bounding_box) continue;
    const InkBoundingBox& b = *child.bounding_box;
    if (!u) {
      u = b;
      continue;
    }
    // Works on edges, since widths cannot be merged directly: {0,0,10,10} with {5,-5,10,10} gives
    // right 15 and bottom 10, so the union is {0,-5,15,15}.
    float x = fmin_of(u->x, b.x);
    float y = fmin_of(u->y, b.y);
    float right = fmax_of(u->x + u->width, b.x + b.width);
    float bottom = fmax_of(u->y + u->height, b.y + b.height);
    u = InkBoundingBox{x, y, right - x, bottom - y};
  }
  return u;
}

}  // namespace

// The path holds one run of values per dimension, in the order of the dimension list, not
// interleaved points. Fails unless both x and y are listed; other dimensions only take up space in
// the path.
ErrorOr<std::vector<InkPoint>> parse_ink_stroke_dimensions(std::vector<std::int64_t> path,
                                                           const std::vector<parser::InkDimension>& dimensions,
                                                           std::optional<float> scale_x, std::optional<float> scale_y) {
  auto position = [&](const char* text) -> std::optional<std::size_t> {
    parser::Guid guid = parser::guid_constant(text);
    for (std::size_t i = 0; i < dimensions.size(); ++i)
      if (dimensions[i].guid == guid) return i;
    return std::nullopt;
  };
  auto x_at = position(kXDimension);
  if (!x_at) return model_error("ink stroke properties has no x dimension");
  auto y_at = position(kYDimension);
  if (!y_at) return model_error("ink stroke properties has no y dimension");
  // An empty dimension list has already failed the x lookup, so the divisor is not zero. Values
  // left over by the division are ignored: 13 values in 3 dimensions give n = 4, and with y at
  // index 1 point 2 takes its y from path[6].
  std::size_t n = path.size() / dimensions.size();
  float sx = scale_x.value_or(1.0f);
  float sy = scale_y.value_or(1.0f);
  std::vector<InkPoint> points;
  points.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    points.push_back({static_cast<float>(path[*x_at * n + k]) * sx, static_cast<float>(path[*y_at * n + k]) * sy});
  return points;
}

// A missing stroke or properties object is an error that fails the whole drawing, unlike a missing
// drawing object, which build_ink_data only warns about.
ErrorOr<InkStroke> build_ink_stroke(const ExGuid& id, const ObjectSpaceAccess& space, std::optional<float> scale_x,
                                    std::optional<float> scale_y, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("ink stroke node is missing");
  auto node = TOVRIN_TRY(parser::parse_ink_stroke_node(*object, context));
  const parser::Object* properties_object = space.get_object(node.properties);
  if (properties_object == nullptr) return model_error("ink stroke properties node is missing");
  auto properties = TOVRIN_TRY(parser::parse_ink_stroke_properties(*properties_object));
  InkStroke stroke;
  stroke.path = TOVRIN_TRY(parse_ink_stroke_dimensions(std::move(node.path), properties.dimensions, scale_x, scale_y));
  // Keyed by the stroke's own id; a stroke that no word claimed keeps an empty recognized_word.
  if (auto word = context.stroke_words.find(id); word != context.stroke_words.end())
    stroke.recognized_word = word->second;
  stroke.color = properties.color;
  stroke.width = properties.width;
  stroke.height = properties.height;
  stroke.pen_tip = properties.pen_tip;
  stroke.transparency = properties.transparency;
  return stroke;
}

// A missing object yields an empty drawing and a warning, so the rest of the page can still be
// built.
ErrorOr<InkDrawing> build_ink_data(const ExGuid& id, const ObjectSpaceAccess& space, std::optional<float> scale_x,
                                   std::optional<float> scale_y, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) {
    warn(context, fmt::format("ink data object {} not found, skipping ink", id.text()));
    return InkDrawing{};
  }
  auto node = TOVRIN_TRY(parser::parse_ink_data_node(*object, context));
  InkDrawing drawing;
  for (const ExGuid& stroke : node.strokes)
    drawing.strokes.push_back(TOVRIN_TRY(build_ink_stroke(stroke, space, scale_x, scale_y, context)));
  if (node.bounding_box) {
    float sx = scale_x.value_or(1.0f);
    float sy = scale_y.value_or(1.0f);
    // The four stored numbers are two corners, read as signed 32-bit values, and become origin
    // plus size: 10, 20, 110, 70 with scales 2 and 1 gives {20, 20, 200, 50}.
    auto v = [&](int i) { return static_cast<float>(static_cast<std::int32_t>((*node.bounding_box)[i])); };
    drawing.bounding_box = InkBoundingBox{v(0) * sx, v(1) * sy, (v(2) - v(0)) * sx, (v(3) - v(1)) * sy};
  }
  return drawing;
}

// The depth check bounds the recursion on nested containers; a depth equal to kMaxInkDepth is
// still accepted. Every container also counts as an item in the context.
ErrorOr<Ink> build_ink(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context, std::uint32_t depth) {
  if (depth > kMaxInkDepth) return model_error("maximum ink nesting depth exceeded");
  TOVRIN_TRY(count_item(context));
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("ink container is missing");
  auto node = TOVRIN_TRY(parser::parse_ink_container(*object));
  Ink ink;
  // Ink data wins over children: a container that has both becomes a drawing and its children are
  // not read.
  if (node.ink_data) {
    auto drawing = TOVRIN_TRY(build_ink_data(*node.ink_data, space, node.scaling_x, node.scaling_y, context));
    ink.strokes = std::move(drawing.strokes);
    ink.bounding_box = drawing.bounding_box;
    ink.offset_horizontal = node.offset_horizontal;
    ink.offset_vertical = node.offset_vertical;
    return ink;
  }
  // With neither data nor children the result is an empty drawing without offsets.
  if (!node.children) return ink;
  ink.kind = Ink::Kind::Group;
  for (const ExGuid& child : *node.children)
    ink.children.push_back(TOVRIN_TRY(build_ink(child, space, context, depth + 1)));
  ink.offset_horizontal = node.offset_horizontal;
  ink.offset_vertical = node.offset_vertical;
  // Must follow the loop, because it reads the boxes the children were just given.
  ink.bounding_box = union_of(ink.children);
  return ink;
}

ErrorOr<EmbeddedInk> build_embedded_ink(const ExGuid& id, const ObjectSpaceAccess& space,
                                        const parser::TextRunDataValues& values, ParseContext& context) {
  auto drawing = TOVRIN_TRY(build_ink_data(id, space, std::nullopt, std::nullopt, context));
  EmbeddedInk embedded;
  embedded.ink.strokes = std::move(drawing.strokes);
  embedded.ink.bounding_box = drawing.bounding_box;
  embedded.ink.offset_horizontal = values.embedded_ink_offset_horiz;
  embedded.ink.offset_vertical = values.embedded_ink_offset_vert;
  // The display box needs all four values; if one is absent, it stays empty.
  if (values.embedded_ink_start_x && values.embedded_ink_start_y && values.embedded_ink_width &&
      values.embedded_ink_height)
    embedded.display_box = InkBoundingBox{*values.embedded_ink_start_x, *values.embedded_ink_start_y,
                                          *values.embedded_ink_width, *values.embedded_ink_height};
  return embedded;
}

}  // namespace tovrin::onenote
