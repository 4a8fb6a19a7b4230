/*
 * Exposes a packaged file through the OneStore interface with its object spaces already assembled,
 * so lookups are plain member reads that parse nothing. parse_packaging_store fills the store; the
 * other free functions are its steps. data_root and object_space hand out borrowed access into the
 * store's own members, so the store must outlive its users and stay in place.
 */
#pragma once
// A packaged OneNote file as a store: the storage index and manifest chosen, the header cell
// read, the data root and every other cell assembled into object spaces.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "parser/errors.h"
#include "parser/fsshttpb/data/data_element.h"
#include "parser/fsshttpb/ordered_map.h"
#include "parser/fsshttpb/packaging.h"
#include "parser/ids.h"
#include "parser/onestore/fsshttpb/object_space.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser::fsshttpb {

inline constexpr const char* kSectionSchemaGuid = "1F937CB4-B26F-445F-B9F8-17E20160E461";

struct StoreHeader {
  Guid file_identity;
  Guid ancestor_identity;
  // Empty when the file lacks the property; parse_store_header requires the other three fields.
  std::optional<std::uint32_t> last_code_version_that_wrote_to_it;
  std::uint32_t file_name_crc = 0;

  std::string debug() const;
};

class PackagingStore final : public OneStore {
 public:
  Guid schema;
  StoreHeader header;
  ObjectSpace data_root_space;
  // Filled without the header cell and the data root, which parse_packaging_store handles first.
  OrderedMap<CellId, ObjectSpace, CellIdHash> object_spaces;

  std::string debug() const override;
  ErrorOr<StoreType> store_type() const override;
  const ObjectSpaceAccess& data_root() const override { return data_root_space; }
  const ObjectSpaceAccess* object_space(const CellId& id) const override { return object_spaces.find(id); }
  bool is_section() const;
};

ErrorOr<PackagingStore> parse_packaging_store(Packaging packaging);
ErrorOr<std::pair<CellId, ObjectSpace>> object_space_for_cell(const CellId& cell_id, const StorageIndex& index,
                                                              const DataElementPackage& package, RevisionCache& cache);
ErrorOr<CellId> find_data_root_cell(const StorageManifest& manifest);
ErrorOr<StoreHeader> parse_store_header(const ObjectGroup& group);

}  // namespace tovrin::parser::fsshttpb
