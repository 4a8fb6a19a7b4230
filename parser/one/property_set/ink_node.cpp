/*
 * Reads the four levels of stored ink: a container points to ink data, ink data lists strokes, and
 * a stroke points to its properties. Each parser handles one object and returns the ids of the
 * next level, so the caller walks the chain. Gaps that still leave usable ink produce a warning or
 * a default, while a stroke without a path or properties, or properties without a size, is an
 * error.
 */
#include "parser/one/property_set/ink_node.h"

#include <fmt/format.h>

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {
namespace {

// Stored with bit 31 of the PropertyID set; only the 26-bit id takes part in the lookup.
constexpr std::uint32_t kInkAntialised = 0x340E;
// Cast to the id enum where it is used, as with the constant above.
constexpr std::uint32_t kInkFitToCurve = 0x3410;

}  // namespace

ErrorOr<InkContainerData> parse_ink_container(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::InkContainer));
  InkContainerData data;
  data.last_modified = TOVRIN_TRY(get_time(object, P::LastModifiedTime));
  data.offset_horizontal = TOVRIN_TRY(get_float(object, P::OffsetFromParentHoriz));
  data.offset_vertical = TOVRIN_TRY(get_float(object, P::OffsetFromParentVert));
  data.ink_data = TOVRIN_TRY(get_object_ref(P::InkData, object));
  // The optional list is kept as it is, where get_refs_or_empty would turn absence into an empty
  // list.
  data.children = TOVRIN_TRY(get_object_refs(P::ContentChildNodes, object));
  data.scaling_x = TOVRIN_TRY(get_float(object, P::InkScalingX));
  data.scaling_y = TOVRIN_TRY(get_float(object, P::InkScalingY));
  return data;
}

ErrorOr<InkDataNodeData> parse_ink_data_node(const Object& object, onenote::ParseContext& context) {
  TOVRIN_TRY(check_kind(object, KnownJcId::InkDataNode));
  InkDataNodeData data;
  auto strokes = TOVRIN_TRY(get_object_refs(P::InkStrokes, object));
  // A missing list only warns and leaves strokes empty; a list that is stored but empty passes
  // without a warning.
  if (strokes) data.strokes = std::move(*strokes);
  else onenote::warn(context, fmt::format("ink data node {} has no strokes", JcId{0x2003B}.text()));
  auto box = TOVRIN_TRY(get_u32_list(P::InkBoundingBox, object));
  // Four numbers are needed to fill the array. A list of any other length is dropped silently,
  // leaving the box empty rather than failing.
  if (box && box->size() == 4)
    data.bounding_box = std::array<std::uint32_t, 4>{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
  return data;
}

ErrorOr<InkStrokeData> parse_ink_stroke_node(const Object& object, onenote::ParseContext& context) {
  TOVRIN_TRY(check_kind(object, KnownJcId::InkStrokeNode));
  InkStrokeData data;
  // The path is fetched directly because its raw bytes go to the multi-byte decoder, so the
  // absence and type checks of the typed getters are repeated here.
  const PropertyValue* path = find_property(object, P::InkPath);
  if (path == nullptr) return node_error("ink stroke node has no ink path");
  if (path->type != PropertyValue::Type::Vec) return node_error("vec value is not a vec");
  data.path = TOVRIN_TRY(decode_ink_path(path->bytes));
  auto bias = TOVRIN_TRY(get_u8(object, P::InkBias));
  if (!bias) onenote::warn(context, "Ink stroke node has no ink bias, defaulting to `Both`");
  else if (*bias > 2) return node_error(fmt::format("invalid ink bias value: {}", *bias));
  else data.bias = static_cast<InkBias>(*bias);
  data.language_code = TOVRIN_TRY(get_u32(object, P::LanguageId));
  data.properties = TOVRIN_TRY(
      required(get_object_ref(P::InkStrokeProperties, object), "ink stroke node has no ink stroke properties"));
  return data;
}

ErrorOr<StrokePropertiesData> parse_ink_stroke_properties(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::StrokePropertiesNode));
  StrokePropertiesData data;
  data.antialiased = TOVRIN_TRY(get_bool(object, static_cast<P>(kInkAntialised))).value_or(false);
  data.fit_to_curve = TOVRIN_TRY(get_bool(object, static_cast<P>(kInkFitToCurve))).value_or(false);
  data.ignore_pressure = TOVRIN_TRY(get_bool(object, P::InkIgnorePressure)).value_or(false);
  data.pen_tip = TOVRIN_TRY(get_u8(object, P::InkPenTip));
  data.raster_operation = TOVRIN_TRY(get_u8(object, P::InkRasterOperation));
  data.transparency = TOVRIN_TRY(get_u8(object, P::InkTransparency));
  // Height and width have no sensible default, so absence fails; the pen settings above stay
  // optional and the flags become false.
  data.height = TOVRIN_TRY(required(get_float(object, P::InkHeight), "ink stroke properties has no height"));
  data.width = TOVRIN_TRY(required(get_float(object, P::InkWidth), "ink stroke properties has no width"));
  data.color = TOVRIN_TRY(get_u32(object, P::InkColor));
  data.dimensions = TOVRIN_TRY(get_ink_dimensions(P::InkDimensions, object));
  return data;
}

}  // namespace tovrin::parser
