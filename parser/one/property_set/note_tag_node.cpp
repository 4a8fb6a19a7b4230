/*
 * Reads note tags and inline math objects. A tag comes in two parts: a shared definition with
 * label, shape and colours, which is an object of its own, and a state with times and status,
 * which is nested in the tagged object and points to its definition by id. Node parsers get states
 * through the list functions, which open each nested set and pass it to the state parser. Math
 * goes through two steps: raw optional properties first, then a checked object with defaults.
 */
#include "parser/one/property_set/note_tag_node.h"

#include <fmt/format.h>

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {
namespace {

// The result is filled by position, so the bit order must follow the field order of
// NoteTagPropertyStatus. Bits 4 and 5 are skipped: 0x41 sets the first field from bit 0 and the
// fifth from bit 6.
onenote::NoteTagPropertyStatus property_status(std::uint32_t v) {
  auto bit = [v](int n) { return ((v >> n) & 1) != 0; };
  return {bit(0), bit(1), bit(2), bit(3), bit(6), bit(7), bit(8), bit(9), bit(10), bit(11)};
}

onenote::ActionItemType action_item_type(std::uint16_t v) {
  using Kind = onenote::ActionItemType::Kind;
  Kind kind = Kind::Unknown;
  if (v < 100) kind = Kind::Numbered;
  else if (v <= 105) kind = static_cast<Kind>(v - 99);
  return {kind, v};
}

ErrorOr<std::optional<char32_t>> get_char(const Object& object, P id) {
  auto unit = TOVRIN_TRY(get_u16(object, id));
  if (!unit) return std::optional<char32_t>{};
  // A lone 16-bit unit in the surrogate range is half of a pair and no character by itself, so it
  // is an error.
  if (*unit >= 0xD800 && *unit <= 0xDFFF) return utf16_error(*unit, 0);
  return std::optional<char32_t>{static_cast<char32_t>(*unit)};
}

}  // namespace

ErrorOr<NoteTagDefinitionData> parse_note_tag_definition(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::NoteTagSharedDefinitionContainer));
  NoteTagDefinitionData data;
  data.label = TOVRIN_TRY(required(get_text(P::NoteTagLabel, object), "note tag container has no label"));
  // Two failures have separate messages: a wrong type is reported by get_u32, absence by required.
  data.status = property_status(
      TOVRIN_TRY(required(get_u32(object, P::NoteTagPropertyStatus, "note tag property status is not a u32"),
                          "note tag container has no status")));
  std::uint16_t shape = TOVRIN_TRY(required(get_u16(object, P::NoteTagShape), "note tag container has no shape"));
  // Must come before the cast, which would accept any number.
  if (shape >= onenote::kNoteTagShapeCount) return node_error(fmt::format("invalid note tag shape: {}", shape));
  data.shape = static_cast<onenote::NoteTagShape>(shape);
  data.highlight_color = TOVRIN_TRY(get_color_ref(object, P::NoteTagHighlightColor));
  data.text_color = TOVRIN_TRY(get_color_ref(object, P::NoteTagTextColor));
  data.action_item_type =
      action_item_type(TOVRIN_TRY(required(get_u16(object, P::ActionItemType, "action item type is not a u16"),
                                           "note tag container has no action item type")));
  return data;
}

// Has no kind check, since it is given a nested property set whose kind is taken from the
// enclosing value.
ErrorOr<NoteTagStateData> parse_note_tag_state(const Object& state) {
  NoteTagStateData data;
  data.definition = TOVRIN_TRY(get_object_ref(P::NoteTagDefinitionOid, state));
  data.created_at = TOVRIN_TRY(required(get_time(state, P::NoteTagCreated), "note tag has no created at time"));
  data.completed_at = TOVRIN_TRY(get_time(state, P::NoteTagCompleted));
  std::uint16_t status = TOVRIN_TRY(required(get_u16(state, P::ActionItemStatus, "action item status is not a u16"),
                                             "note tag container has no item status"));
  // Only the low three bits count, filled by position: 5 gives true, false, true.
  data.item_status = {(status & 1) != 0, (status & 2) != 0, (status & 4) != 0};
  return data;
}

ErrorOr<std::optional<std::vector<NoteTagStateData>>> get_note_tag_states(const Object& object) {
  const PropertyValue* value = find_property(object, P::NoteTags);
  if (value == nullptr) return std::optional<std::vector<NoteTagStateData>>{};
  if (value->type != PropertyValue::Type::PropertyValues)
    return node_error("note tag state is not a property values list");
  std::vector<NoteTagStateData> states;
  for (std::size_t k = 0; k < value->sets.size(); ++k) {
    // The index k selects one set of the list, and the element id supplies its kind. If one state
    // fails, the whole list fails.
    Object nested = TOVRIN_TRY(nested_object(object, JcId{value->element_id.value}, property_id(P::NoteTags), k));
    states.push_back(TOVRIN_TRY(parse_note_tag_state(nested)));
  }
  return std::optional<std::vector<NoteTagStateData>>{std::move(states)};
}

ErrorOr<std::vector<NoteTagStateData>> get_note_tag_states_or_empty(const Object& object) {
  auto states = TOVRIN_TRY(get_note_tag_states(object));
  return states ? std::move(*states) : std::vector<NoteTagStateData>{};
}

// Only collects what is stored. Whether the type is valid is left to parse_math_inline_object.
ErrorOr<MathInlineObjectProps> parse_math_inline_object_props(const Object& object) {
  MathInlineObjectProps props;
  props.object_type = TOVRIN_TRY(get_u32(object, P::MathInlineObjectType));
  props.arg_count = TOVRIN_TRY(get_u32(object, P::MathInlineObjectCount));
  props.column = TOVRIN_TRY(get_u8(object, P::MathInlineObjectCol));
  props.align = TOVRIN_TRY(get_u8(object, P::MathInlineObjectAlign));
  props.char_ = TOVRIN_TRY(get_char(object, P::MathInlineObjectChar));
  props.char1 = TOVRIN_TRY(get_char(object, P::MathInlineObjectChar1));
  props.char2 = TOVRIN_TRY(get_char(object, P::MathInlineObjectChar2));
  return props;
}

ErrorOr<onenote::MathInlineObject> parse_math_inline_object(const MathInlineObjectProps& props) {
  // An absent type is looked up as 0, and if that is refused the message shows 0 as though it had
  // been stored.
  auto type = onenote::math_object_type_from_value(props.object_type.value_or(0));
  if (!type)
    return node_error(fmt::format("MathInlineObject has invalid type: Some({})", props.object_type.value_or(0)));
  onenote::MathInlineObject math;
  math.object_type = *type;
  // The count gets a default of 0, while column, alignment and characters stay optional, so
  // absence remains visible in the result.
  math.arg_count = props.arg_count.value_or(0);
  math.column = props.column;
  math.align = props.align;
  math.char_ = props.char_;
  math.char1 = props.char1;
  math.char2 = props.char2;
  return math;
}

}  // namespace tovrin::parser
