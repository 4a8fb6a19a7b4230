#pragma once
// One cell of a packaged store assembled into an object space: its revision chain walked from
// the current revision back to the oldest, the roots by role, and every object with its kind,
// property set, file data and compact-id table.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parser/errors.h"
#include "parser/fsshttpb/data/data_element.h"
#include "parser/ids.h"
#include "parser/onestore/fsshttpb/revision_role.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser::fsshttpb {

struct CompactIdHash {
  std::size_t operator()(const CompactId& id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.guid_index} << 8) | id.n);
  }
};

// Resolves an object's compact ids through the references stored beside its data. A compact id
// may stand at several positions; the hint (the position of the reference) picks among them.
class PackagingIdMapping final : public IdMapping {
 public:
  std::unordered_map<CompactId, std::vector<std::pair<std::uint64_t, ExGuid>>, CompactIdHash> by_object_id;
  std::unordered_map<CompactId, std::vector<std::pair<std::uint64_t, CellId>>, CompactIdHash> by_object_space_id;

  std::optional<ExGuid> get_object_id(std::size_t hint, CompactId id) const override;
  std::optional<CellId> get_object_space_id(std::size_t hint, CompactId id) const override;
};

PackagingIdMapping build_id_mapping(const ObjectPropSet& props, const std::vector<ExGuid>& object_refs,
                                    const std::vector<ExGuid>& context_refs,
                                    const std::vector<CellId>& object_space_refs);

class ObjectSpace final : public ObjectSpaceAccess {
 public:
  ExGuid id;       // second extended GUID of the cell id
  ExGuid context;  // first extended GUID of the cell id
  std::map<RevisionRole, ExGuid> roots;
  std::unordered_map<ExGuid, Object> objects;

  std::string debug() const override;
  const Object* get_object(const ExGuid& object_id) const override;
  std::optional<ExGuid> content_root() const override;
  std::optional<ExGuid> metadata_root() const override;
};

struct CachedRevision {
  std::map<RevisionRole, ExGuid> roots;
  std::unordered_map<ExGuid, Object> objects;
  std::uint64_t cost = 0;  // what merging it charges against the store's assembly budget
};

struct RevisionCacheKeyHash {
  std::size_t operator()(const std::pair<ExGuid, ExGuid>& key) const noexcept {
    return std::hash<ExGuid>{}(key.first) * 1000003u ^ std::hash<ExGuid>{}(key.second);
  }
};

// Revisions already assembled, by (context, revision id), shared by the object spaces of one store.
struct RevisionCache {
  std::unordered_map<std::pair<ExGuid, ExGuid>, CachedRevision, RevisionCacheKeyHash> revisions;
  // Every object placed in a space costs its property data plus a fixed share. Many cells can
  // name the same revisions, so without a bound a small file could assemble its objects over and
  // over; the store sets the bound from the object data the file holds.
  std::uint64_t budget = UINT64_MAX;
};

// The assembly budget for a package: a generous multiple of the object data it holds.
std::uint64_t assembly_budget(const DataElementPackage& package);

ErrorOr<std::map<RevisionRole, ExGuid>> collect_revision_roots(
    const std::vector<RevisionManifestRootDeclare>& declares);

struct GroupIndexKeyHash {
  std::size_t operator()(const std::pair<ExGuid, std::uint64_t>& key) const noexcept {
    return std::hash<ExGuid>{}(key.first) * 31 + key.second;
  }
};
// (object id, partition) -> the group's data entry at the declaration's position.
using GroupIndex = std::unordered_map<std::pair<ExGuid, std::uint64_t>, const ObjectGroupDataEntry*, GroupIndexKeyHash>;
GroupIndex index_group_entries(const ObjectGroup& group);

ErrorOr<std::pair<CellId, ObjectSpace>> build_object_space(const StorageIndexCellMapping& mapping,
                                                           const StorageIndex& index, const DataElementPackage& package,
                                                           RevisionCache& cache);

}  // namespace tovrin::parser::fsshttpb
