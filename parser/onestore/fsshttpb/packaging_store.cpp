/*
 * Turns a parsed packaging into a PackagingStore. parse_packaging_store picks a storage index and
 * manifest, looks up the header and data root cells in the manifest's roots, and reads the header
 * straight from its first object group. The data root and the remaining cells go through
 * object_space_for_cell, which finds a cell's mapping in the index and hands it to
 * build_object_space. Those calls share one RevisionCache, whose budget is set before the first of
 * them. An error in a cell being assembled fails the whole store.
 */
#include "parser/onestore/fsshttpb/packaging_store.h"

#include <fmt/format.h>

#include <unordered_set>

#include "parser/onestore/fsshttpb/cells.h"

namespace tovrin::parser::fsshttpb {
namespace {

const ExGuid& header_cell_root() {
  static const ExGuid id{guid_constant("1A5A319C-C26B-41AA-B9C5-9BD8C44E07D4"), 1};
  return id;
}

const ExGuid& data_root_cell_root() {
  static const ExGuid id{guid_constant("84DEFAB9-AAA3-4A0D-A3A8-520C77AC7073"), 2};
  return id;
}

// Linear scan: the first entry wins if an id occurs twice, and the returned pointer is borrowed
// from props.
const PropertyValue* find_value(const ObjectPropSet& props, std::uint32_t id) {
  for (const auto& [entry_id, value] : props.properties.values)
    if (entry_id == id) return &value;
  return nullptr;
}

// Reads a GUID stored as a byte-vector property. An absent property gives the caller's message;
// fewer than 16 bytes give the reader's end-of-data error, and bytes after the 16th are ignored.
ErrorOr<Guid> guid_property(const ObjectPropSet& props, std::uint32_t id, const char* missing) {
  const PropertyValue* value = find_value(props, id);
  if (value == nullptr) return one_store_error(missing);
  if (value->type != PropertyValue::Type::Vec) return one_store_error("property is not a vec");
  Reader reader = reader_from_bytes(value->bytes);
  return reader.read_guid();
}

}  // namespace

std::string StoreHeader::debug() const {
  return fmt::format(
      "StoreHeader {{ file_identity: {}, ancestor_identity: {}, last_code_version_that_wrote_to_it: {}, "
      "file_name_crc: {} }}",
      file_identity.debug(), ancestor_identity.debug(),
      last_code_version_that_wrote_to_it ? fmt::format("Some({})", *last_code_version_that_wrote_to_it) : "None",
      file_name_crc);
}

std::string PackagingStore::debug() const {
  std::string spaces = "{";
  bool first = true;
  for (const auto& [id, space] : object_spaces) {
    spaces += fmt::format("{}{}: {}", first ? "" : ", ", id.debug(), space.debug());
    first = false;
  }
  spaces += "}";
  return fmt::format("PackagingStore {{ schema: {}, header: {}, data_root: {}, object_spaces: {} }}", schema.debug(),
                     header.debug(), data_root_space.debug(), spaces);
}

bool PackagingStore::is_section() const { return schema == guid_constant(kSectionSchemaGuid); }

// A schema other than the section one counts as a table of contents, so an unknown schema gives no
// error.
ErrorOr<StoreType> PackagingStore::store_type() const {
  return is_section() ? StoreType::Section : StoreType::TableOfContents;
}

ErrorOr<CellId> find_data_root_cell(const StorageManifest& manifest) {
  const CellId* cell = manifest.roots.find(data_root_cell_root());
  if (cell == nullptr) return one_store_error("no header cell root");
  return *cell;
}

ErrorOr<std::pair<CellId, ObjectSpace>> object_space_for_cell(const CellId& cell_id, const StorageIndex& index,
                                                              const DataElementPackage& package, RevisionCache& cache) {
  const StorageIndexCellMapping* mapping = index.cell_mappings.find(cell_id);
  if (mapping == nullptr) return one_store_error("cell mapping not found");
  return build_object_space(*mapping, index, package, cache);
}

ErrorOr<StoreHeader> parse_store_header(const ObjectGroup& group) {
  const ObjectGroupDataEntry* entry = nullptr;
  // Declaration i describes object i. Taking the shorter length keeps the index inside both lists:
  // with 3 declarations and 2 objects, only positions 0 and 1 are checked.
  std::size_t n = std::min(group.declarations.size(), group.objects.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The first declaration in partition 1 is taken as the one holding the property set; later
    // ones are not looked at.
    if (declaration_partition_id(group.declarations[i]) == 1) {
      entry = &group.objects[i];
      break;
    }
  }
  if (entry == nullptr) return one_store_error("object data is missing");
  const auto* data = std::get_if<ObjectDataEntry>(entry);
  if (data == nullptr) return one_store_error("object group data it not an object");
  Reader reader = reader_from_bytes(data->data);
  ObjectPropSet props = TOVRIN_TRY(parse_object_prop_set(reader));

  StoreHeader header;
  header.file_identity = TOVRIN_TRY(guid_property(props, 0x1D94, "FileIdentityGuid prop missing"));
  header.ancestor_identity = TOVRIN_TRY(guid_property(props, 0x1D95, "FileAncestorIdentityGuid prop missing"));
  // The one optional property: absence leaves the field empty, while a present value that is not
  // U32 is still an error.
  if (const PropertyValue* version = find_value(props, 0x1D99)) {
    if (version->type != PropertyValue::Type::U32) return one_store_error("property is not a vec");
    header.last_code_version_that_wrote_to_it = static_cast<std::uint32_t>(version->number);
  }
  const PropertyValue* crc = find_value(props, 0x1D93);
  if (crc == nullptr) return one_store_error("FileNameCRC prop missing");
  if (crc->type != PropertyValue::Type::U32) return one_store_error("property is not a vec");
  header.file_name_crc = static_cast<std::uint32_t>(crc->number);
  return header;
}

ErrorOr<PackagingStore> parse_packaging_store(Packaging packaging) {
  const DataElementPackage& package = packaging.data_element_package;
  std::unordered_set<CellId, CellIdHash> handled;
  RevisionCache cache;
  // Must precede the first object_space_for_cell call: a fresh cache's budget is UINT64_MAX, in
  // effect no bound.
  cache.budget = assembly_budget(package);

  // The packaging names its storage index; failing that, the first one in file order.
  if (package.storage_indexes.empty()) return one_store_error("storage index is missing");
  const StorageIndex* index = package.storage_indexes.find(packaging.storage_index);
  if (index == nullptr) index = &package.storage_indexes.begin()->second;

  if (package.storage_manifests.empty()) return one_store_error("storage manifest is missing");
  const StorageManifest& manifest = package.storage_manifests.begin()->second;

  PackagingStore store;
  store.schema = manifest.schema_id;

  const CellId* header_cell = manifest.roots.find(header_cell_root());
  if (header_cell == nullptr) return one_store_error("no header cell root");
  const StorageIndexCellMapping* header_mapping = index->cell_mappings.find(*header_cell);
  if (header_mapping == nullptr) return one_store_error("header cell mapping id not found");
  auto groups = TOVRIN_TRY(revision_object_groups(package, header_mapping->mapping_id, *index));
  if (groups.empty()) return one_store_error("no header object in header cell");
  // Only the first group is read for the header; front() relies on the check for an empty list
  // above.
  store.header = TOVRIN_TRY(parse_store_header(*groups.front()));
  handled.insert(*header_cell);

  CellId data_root_cell = TOVRIN_TRY(find_data_root_cell(manifest));
  auto data_root = TOVRIN_TRY(object_space_for_cell(data_root_cell, *index, package, cache));
  // Kept apart from object_spaces and marked as handled, so the loop below does not assemble it a
  // second time.
  store.data_root_space = std::move(data_root.second);
  handled.insert(data_root.first);

  for (const auto& [cell_id, mapping] : index->cell_mappings) {
    // A nil mapping id is skipped, not an error. The header cell is excluded because it was read
    // as a StoreHeader, not as an object space.
    if (mapping.mapping_id.is_nil() || handled.contains(cell_id)) continue;
    auto space = TOVRIN_TRY(object_space_for_cell(cell_id, *index, package, cache));
    // Keyed by the id build_object_space returns; a repeated id replaces the earlier space.
    store.object_spaces.insert_or_assign(space.first, std::move(space.second));
  }
  return store;
}

}  // namespace tovrin::parser::fsshttpb
