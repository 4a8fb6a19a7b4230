#pragma once
// Note tag definitions and the tag states set on nodes, and the math properties of text runs.
#include <cstdint>
#include <optional>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onenote/math_inline_object.h"
#include "parser/onenote/note_tag.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

using NoteTagDefinitionData = onenote::NoteTagDefinition;

struct NoteTagStateData {
  std::optional<ExGuid> definition;
  Time created_at = 0;
  std::optional<Time> completed_at;
  onenote::ActionItemStatus item_status;
};

struct MathInlineObjectProps {
  std::optional<std::uint32_t> object_type;
  std::optional<std::uint32_t> arg_count;
  std::optional<std::uint8_t> column;
  std::optional<std::uint8_t> align;
  std::optional<char32_t> char_;
  std::optional<char32_t> char1;
  std::optional<char32_t> char2;
};

ErrorOr<NoteTagDefinitionData> parse_note_tag_definition(const Object& object);
// The states of the object's NoteTags list, or nothing when it has none.
ErrorOr<std::optional<std::vector<NoteTagStateData>>> get_note_tag_states(const Object& object);
ErrorOr<NoteTagStateData> parse_note_tag_state(const Object& state);
// The same, empty when absent, for the node readers' note_tags fields.
ErrorOr<std::vector<NoteTagStateData>> get_note_tag_states_or_empty(const Object& object);

ErrorOr<MathInlineObjectProps> parse_math_inline_object_props(const Object& object);
ErrorOr<onenote::MathInlineObject> parse_math_inline_object(const MathInlineObjectProps& props);

}  // namespace tovrin::parser
