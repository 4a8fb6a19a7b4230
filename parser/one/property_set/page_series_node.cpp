/*
 * Extracts the ids that lead from a page series to its page spaces and metadata objects and from a
 * page manifest to its page node, and reads the metadata of one page. The ids are only returned,
 * so the caller does the lookups between these steps. A series tolerates a missing guid or
 * creation time, while page metadata fails without either.
 */
#include "parser/one/property_set/page_series_node.h"

#include "parser/log.h"
#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {
namespace {

// The page metadata ids are stored masked with this GUID.
constexpr const char* kMetadataMask = "22a8c031-3600-42ee-b714-d7acda2435e8";

}  // namespace

ErrorOr<PageSeriesNodeData> parse_page_series_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::PageSeriesNode));
  PageSeriesNodeData data;
  // A missing guid is only logged and leaves data.guid at its initial value, but an error from
  // get_guid still fails the series.
  auto guid = TOVRIN_TRY(get_guid(P::NotebookManagementEntityGuid, object));
  if (guid) data.guid = *guid;
  else log_warning("page series has no guid");
  auto spaces = TOVRIN_TRY(get_object_space_refs(P::ChildGraphSpaceElementNodes, object));
  if (spaces) data.page_spaces = std::move(*spaces);
  // For a value of type ObjectSpaceIds, number is the count stored in the data, so with three
  // listed ids of which two resolve this gives 3.
  const PropertyValue* listed = find_property(object, P::ChildGraphSpaceElementNodes);
  data.listed_spaces = listed && listed->type == PropertyValue::Type::ObjectSpaceIds
                           ? static_cast<std::size_t>(listed->number)
                           : data.page_spaces.size();
  Guid mask = TOVRIN_TRY(guid_from_text(kMetadataMask));
  for (ExGuid id : TOVRIN_TRY(get_refs_or_empty(object, P::MetaDataObjectsAboveGraphSpace))) {
    // XOR undoes the mask because applying it twice restores the byte: stored 0x5A with mask byte
    // 0x0F gives 0x55. Only the guid bytes of the id change.
    for (std::size_t i = 0; i < id.guid.bytes.size(); ++i) id.guid.bytes[i] ^= mask.bytes[i];
    data.page_metadata_ids.push_back(id);
  }
  data.created_at = TOVRIN_TRY(get_timestamp(object, P::TopologyCreationTimeStamp));
  return data;
}

ErrorOr<ExGuid> parse_page_manifest_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::PageManifestNode));
  auto refs = TOVRIN_TRY(get_refs_or_empty(object, P::ContentChildNodes));
  // An absent list and an empty one both arrive here as empty. Entries after the first are
  // ignored.
  if (refs.empty()) return node_error("page manifest has no page");
  return refs.front();
}

ErrorOr<PageMetadataData> parse_page_metadata(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::PageMetadata));
  PageMetadataData data;
  data.entity_guid =
      TOVRIN_TRY(required(get_guid(P::NotebookManagementEntityGuid, object), "page metadata has no guid"));
  data.cached_title = TOVRIN_TRY(get_text(P::CachedTitleString, object));
  data.schema_revision_in_order_to_read = TOVRIN_TRY(get_u32(object, P::SchemaRevisionInOrderToRead));
  data.schema_revision_in_order_to_write = TOVRIN_TRY(get_u32(object, P::SchemaRevisionInOrderToWrite));
  data.page_level = TOVRIN_TRY(get_u32(object, P::PageLevel)).value_or(0);
  data.created_at = TOVRIN_TRY(
      required(get_timestamp(object, P::TopologyCreationTimeStamp), "page metadata has no creation timestamp"));
  data.is_deleted = TOVRIN_TRY(get_bool(object, P::IsDeletedGraphSpaceContent)).value_or(false);
  return data;
}

}  // namespace tovrin::parser
