// Note tags of a paragraph, table, picture or attached file, with their shared definitions.
#include "parser/onenote/builders.h"

namespace tovrin::onenote {

// Joins a tag's own state with the definition it refers to, looked up in the object space. A state
// that names no definition gives a tag without one, but a named definition that is missing is an
// error.
ErrorOr<NoteTag> build_note_tag(const parser::NoteTagStateData& state, const ObjectSpaceAccess& space) {
  NoteTag tag;
  if (state.definition) {
    const parser::Object* object = space.get_object(*state.definition);
    if (object == nullptr) return model_error("note tag definition is missing");
    tag.definition = TOVRIN_TRY(parser::parse_note_tag_definition(*object));
  }
  tag.completed = state.completed_at;
  tag.status = state.item_status;
  return tag;
}

// Keeps the stored order; the first tag that fails discards the whole list.
ErrorOr<std::vector<NoteTag>> build_note_tags(const std::vector<parser::NoteTagStateData>& states,
                                              const ObjectSpaceAccess& space) {
  std::vector<NoteTag> tags;
  for (const auto& state : states) tags.push_back(TOVRIN_TRY(build_note_tag(state, space)));
  return tags;
}

}  // namespace tovrin::onenote
