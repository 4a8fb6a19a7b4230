/*
 * Declares the plain structs filled by one read of a data element package, plus the hash that lets
 * a pair of extended GUIDs key a map. Elements refer to one another by id instead of by pointer,
 * so following a link means a lookup in the DataElementPackage map of the right kind, and that
 * lookup can miss. The maps are OrderedMap, so a repeated id replaces the earlier value but keeps
 * its place in the iteration order.
 */
#pragma once
// The data element package of the FSSHTTPB form: every storage index, storage manifest, cell
// manifest, revision manifest, object group, fragment and object data BLOB of a store, read in
// one pass and kept by kind, each keyed by its data element id.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "parser/errors.h"
#include "parser/fsshttpb/data/compact_u64.h"
#include "parser/fsshttpb/ordered_map.h"
#include "parser/ids.h"
#include "parser/onestore/shared/file_blob.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::fsshttpb {

// Multiplies the first half before the XOR, so that swapped halves normally hash apart and two
// equal halves do not cancel to zero. Key equality still comes from CellId, so a collision costs
// only time.
struct CellIdHash {
  std::size_t operator()(const CellId& id) const noexcept {
    return std::hash<ExGuid>{}(id.first) * 1000003u ^ std::hash<ExGuid>{}(id.second);
  }
};

struct StorageIndexManifestMapping {
  ExGuid mapping_id;
  SerialNumber serial;
};

struct StorageIndexCellMapping {
  CellId cell_id;
  ExGuid mapping_id;
  SerialNumber serial;
};

struct StorageIndexRevisionMapping {
  ExGuid mapping_id;
  SerialNumber serial;
};

struct StorageIndex {
  std::vector<StorageIndexManifestMapping> manifest_mappings;
  // The hash is named explicitly because ids.h specialises std::hash for Guid and ExGuid but not
  // for CellId.
  OrderedMap<CellId, StorageIndexCellMapping, CellIdHash> cell_mappings;
  OrderedMap<ExGuid, StorageIndexRevisionMapping> revision_mappings;
};

struct StorageManifest {
  Guid schema_id;
  OrderedMap<ExGuid, CellId> roots;
};

struct RevisionManifestRootDeclare {
  ExGuid root_id;
  ExGuid object_id;
};

struct RevisionManifest {
  ExGuid rev_id;
  ExGuid base_rev_id;
  std::vector<RevisionManifestRootDeclare> root_declares;
  std::vector<ExGuid> group_references;
};

struct ObjectDeclaration {
  ExGuid object_id;
  std::uint64_t partition_id = 0;
  std::uint64_t data_size = 0;
  std::uint64_t object_ref_count = 0;
  std::uint64_t cell_ref_count = 0;
};

struct BlobDeclaration {
  ExGuid object_id;
  ExGuid blob_id;
  std::uint64_t partition_id = 0;
  std::uint64_t object_ref_count = 0;
  std::uint64_t cell_ref_count = 0;
};

using ObjectGroupDeclaration = std::variant<ObjectDeclaration, BlobDeclaration>;
const ExGuid& declaration_object_id(const ObjectGroupDeclaration& declaration);
std::uint64_t declaration_partition_id(const ObjectGroupDeclaration& declaration);

struct ObjectDataEntry {
  std::vector<ExGuid> object_refs;
  std::vector<CellId> cell_refs;
  std::vector<std::uint8_t> data;
};

struct ObjectExcludedEntry {
  std::vector<ExGuid> object_refs;
  std::vector<CellId> cell_refs;
  std::uint64_t size = 0;
};

// Holds a blob id where ObjectDataEntry holds the bytes themselves and ObjectExcludedEntry only a
// size.
struct BlobReferenceEntry {
  std::vector<ExGuid> object_refs;
  std::vector<CellId> cell_refs;
  ExGuid blob_id;
};

using ObjectGroupDataEntry = std::variant<ObjectDataEntry, ObjectExcludedEntry, BlobReferenceEntry>;

struct ObjectGroup {
  std::vector<ObjectGroupDeclaration> declarations;
  std::vector<std::uint8_t> metadata;  // change frequencies, 0 to 4
  std::vector<ObjectGroupDataEntry> objects;
};

struct DataElementFragment {
  ExGuid id;
  std::uint64_t size = 0;
  std::uint64_t chunk_start = 0;
  std::uint64_t chunk_length = 0;
  std::vector<std::uint8_t> data;
};

struct DataElementPackage {
  OrderedMap<ExGuid, StorageIndex> storage_indexes;
  OrderedMap<ExGuid, StorageManifest> storage_manifests;
  OrderedMap<ExGuid, ExGuid> cell_manifests;  // cell manifest id -> current revision id
  OrderedMap<ExGuid, RevisionManifest> revision_manifests;
  OrderedMap<ExGuid, ObjectGroup> object_groups;
  OrderedMap<ExGuid, DataElementFragment> data_element_fragments;
  OrderedMap<ExGuid, FileBlob> object_data_blobs;
};

// On success the reader must stand just past the package, because parse_packaging reads the
// OneNotePackaging end header right after this call.
ErrorOr<DataElementPackage> read_data_element_package(Reader& reader);

}  // namespace tovrin::parser::fsshttpb
