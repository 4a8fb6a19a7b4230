#pragma once
// How a cell's current revision manifest and its object groups are found in a data element
// package, through the cell manifests, the storage index and, as a last resort, serial numbers.

#include <optional>
#include <vector>

#include "parser/errors.h"
#include "parser/fsshttpb/data/data_element.h"
#include "parser/ids.h"

namespace tovrin::parser::fsshttpb {

// The id of the revision manifest of revision `id`: through the storage index's revision
// mappings, else the id itself when it names a revision manifest.
std::optional<ExGuid> resolve_revision_manifest_id(const DataElementPackage& package, const StorageIndex& index,
                                                   const ExGuid& id);
// The id of the current revision manifest of the cell whose cell manifest id is `cell_manifest_id`.
std::optional<ExGuid> find_revision_manifest_id(const DataElementPackage& package, const StorageIndex& index,
                                                const ExGuid& cell_manifest_id);
const ObjectGroup* find_object_group(const DataElementPackage& package, const ExGuid& id);
// The object groups of the cell's current revision, in the manifest's order.
ErrorOr<std::vector<const ObjectGroup*>> revision_object_groups(const DataElementPackage& package,
                                                                const ExGuid& cell_manifest_id,
                                                                const StorageIndex& index);

}  // namespace tovrin::parser::fsshttpb
