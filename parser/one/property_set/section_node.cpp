/*
 * Reads table-of-contents entries, section nodes and section metadata into plain structs. Each
 * parser checks the object's kind first and hands back the first error it meets. They differ in
 * strictness: a section needs a creation time and metadata needs both schema revisions, while a
 * contents entry has no mandatory property.
 */
#include "parser/one/property_set/section_node.h"

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {
namespace {

// Copies the text between matches and writes `to` for each match, from left to right; inserted
// text is not searched again. `from` must not be empty, or the search would never move on.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out += to;
  }
  // Adds the tail after the last match, or the whole text when nothing matched.
  out.append(text, start);
  return out;
}

}  // namespace

std::string unescape_toc_file_name(std::string name) {
  // "Q1^MQ2^J new" becomes "Q1+Q2, new". The first pass cannot create an escape for the second,
  // since it only inserts "+".
  return replace_all(replace_all(std::move(name), "^M", "+"), "^J", ",");
}

ErrorOr<TocContainerData> parse_toc_container(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::TocContainer));
  TocContainerData data;
  data.children = TOVRIN_TRY(get_refs_or_empty(object, P::TocChildren));
  auto name = TOVRIN_TRY(get_text(P::FolderChildFilename, object));
  if (name) data.filename = unescape_toc_file_name(std::move(*name));
  data.ordering_id = TOVRIN_TRY(get_u32(object, P::NotebookElementOrderingId));
  data.color = TOVRIN_TRY(get_color(object, P::SectionColor));
  return data;
}

ErrorOr<SectionNodeData> parse_section_node(const Object& object, onenote::ParseContext& context) {
  TOVRIN_TRY(check_kind(object, KnownJcId::SectionNode));
  SectionNodeData data;
  auto guid = TOVRIN_TRY(get_guid(P::NotebookManagementEntityGuid, object));
  if (guid) data.guid = *guid;
  else onenote::warn(context, "Section has no GUID");
  data.page_series = TOVRIN_TRY(get_refs_or_empty(object, P::ElementChildNodes));
  const PropertyValue* listed = find_property(object, P::ElementChildNodes);
  // The count comes from the stored property, not from the ids gathered above. When the property
  // is absent or has another type, the length of page_series stands in.
  data.listed_series = listed && listed->type == PropertyValue::Type::ObjectIds
                           ? static_cast<std::size_t>(listed->number)
                           : data.page_series.size();
  data.created_at =
      TOVRIN_TRY(required(get_timestamp(object, P::TopologyCreationTimeStamp), "section has no creation timestamp"));
  data.context_id = object.context_id;
  return data;
}

ErrorOr<SectionMetadataData> parse_section_metadata(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::SectionMetadata));
  SectionMetadataData data;
  data.schema_revision_in_order_to_read = TOVRIN_TRY(required(
      get_u32(object, P::SchemaRevisionInOrderToRead), "section metadata has no schema revision in order to read"));
  data.schema_revision_in_order_to_write = TOVRIN_TRY(required(
      get_u32(object, P::SchemaRevisionInOrderToWrite), "section metadata has no schema revision in order to write"));
  data.display_name = TOVRIN_TRY(get_text(P::SectionDisplayName, object));
  data.color = TOVRIN_TRY(get_color(object, P::SectionColor));
  return data;
}

}  // namespace tovrin::parser
