/*
 * Follows ids from a cell manifest to a revision manifest and on to its object groups.
 * find_revision_manifest_id tries the revision the cell manifest names, then the cell manifest id
 * itself, each through resolve_revision_manifest_id; revision_object_groups adds the match by
 * serial number and then looks up the groups. The groups are returned as pointers into the
 * package, which has to outlive them.
 */
#include "parser/onestore/fsshttpb/cells.h"

namespace tovrin::parser::fsshttpb {

std::optional<ExGuid> resolve_revision_manifest_id(const DataElementPackage& package, const StorageIndex& index,
                                                   const ExGuid& id) {
  // A mapped id is returned without a look at revision_manifests, so callers must still handle a
  // manifest that is not there.
  if (const auto* mapping = index.revision_mappings.find(id)) return mapping->mapping_id;
  if (package.revision_manifests.contains(id)) return id;
  return std::nullopt;
}

std::optional<ExGuid> find_revision_manifest_id(const DataElementPackage& package, const StorageIndex& index,
                                                const ExGuid& cell_manifest_id) {
  // A cell manifest whose revision does not resolve is no failure yet; its own id is tried next.
  if (const auto* current = package.cell_manifests.find(cell_manifest_id)) {
    if (auto id = resolve_revision_manifest_id(package, index, *current)) return id;
  }
  return resolve_revision_manifest_id(package, index, cell_manifest_id);
}

const ObjectGroup* find_object_group(const DataElementPackage& package, const ExGuid& id) {
  return package.object_groups.find(id);
}

ErrorOr<std::vector<const ObjectGroup*>> revision_object_groups(const DataElementPackage& package,
                                                                const ExGuid& cell_manifest_id,
                                                                const StorageIndex& index) {
  std::optional<ExGuid> id = find_revision_manifest_id(package, index, cell_manifest_id);
  if (!id) {
    // Fall back on serial numbers: the first cell mapping (in file order) naming this cell
    // manifest, and the first revision mapping with the same serial number.
    const StorageIndexCellMapping* cell = nullptr;
    for (const auto& [key, mapping] : index.cell_mappings) {
      if (mapping.mapping_id == cell_manifest_id) {
        cell = &mapping;
        break;
      }
    }
    if (cell != nullptr) {
      for (const auto& [key, mapping] : index.revision_mappings) {
        if (mapping.serial == cell->serial) {
          id = mapping.mapping_id;
          break;
        }
      }
    }
    if (!id) return make_error(ErrorKind::MalformedFssHttpBData, "revision manifest id not found");
  }
  const RevisionManifest* manifest = package.revision_manifests.find(*id);
  if (manifest == nullptr) return make_error(ErrorKind::MalformedFssHttpBData, "revision manifest not found");
  std::vector<const ObjectGroup*> groups;
  for (const ExGuid& group_id : manifest->group_references) {
    const ObjectGroup* group = find_object_group(package, group_id);
    // One missing group fails the whole call, so the result is never a partial revision.
    if (group == nullptr) return make_error(ErrorKind::MalformedFssHttpBData, "object group not found");
    groups.push_back(group);
  }
  return groups;
}

}  // namespace tovrin::parser::fsshttpb
