/*
 * Assembles one object space from a data element package by walking a cell's revisions from the
 * newest back along base_rev_id. build_object_space finds the first manifest and merges each
 * revision of the chain, taking objects from its groups through take_in_group, or from the
 * RevisionCache when the same context and revision were built before. An object already in the
 * space is kept when an older revision declares it again. The cache also carries the budget that
 * charge draws on, so spaces built with the same cache share one limit.
 */
#include "parser/onestore/fsshttpb/object_space.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "parser/onestore/fsshttpb/cells.h"

namespace tovrin::parser::fsshttpb {
namespace {

// Partition ids form the second half of a GroupIndex key. Data and metadata are required for each
// object that is taken in, file data is optional.
constexpr std::uint64_t kPartitionData = 1;
constexpr std::uint64_t kPartitionFileData = 2;
constexpr std::uint64_t kPartitionMetadata = 4;

// The fixed share of an object in the assembly budget, beside its property data.
constexpr std::uint64_t kObjectCost = 64;
// The share of each declaration and data entry of a group that a revision takes in.
constexpr std::uint64_t kEntryCost = 16;

// The comparison comes before the subtraction because the budget is unsigned and would wrap; a
// refused charge leaves it as it was.
ErrorOr<void> charge(RevisionCache& cache, std::uint64_t cost) {
  if (cache.budget < cost) return one_store_error("object spaces assemble more objects than the file holds");
  cache.budget -= cost;
  return {};
}

// A data entry of 100 bytes costs 64 + 100 = 164, while an entry of another kind costs the flat
// 64.
std::uint64_t entry_cost(const ObjectGroupDataEntry& entry) {
  const auto* data = std::get_if<ObjectDataEntry>(&entry);
  return kObjectCost + (data ? data->data.size() : 0);
}

// The hint matters only when an id occurs more than once. A single entry is returned whatever the
// hint; with entries (0, A) and (3, B), hint 3 gives B and hint 1 gives nothing.
template <typename Id>
std::optional<Id> lookup(const std::vector<std::pair<std::uint64_t, Id>>* entries, std::size_t hint) {
  if (entries == nullptr || entries->empty()) return std::nullopt;
  if (entries->size() == 1) return entries->front().second;
  for (const auto& [position, id] : *entries)
    if (position == hint) return id;
  return std::nullopt;
}

// Takes in the objects of one object group that the space does not hold yet.
ErrorOr<void> take_in_group(ObjectSpace& space, const DataElementPackage& package, const ExGuid& group_id,
                            RevisionCache& cache) {
  const ObjectGroup* group = find_object_group(package, group_id);
  if (group == nullptr) return one_store_error("object group not found");
  // Indexing the group is work even when every object is already present.
  TOVRIN_TRY(charge(cache, kEntryCost * (group->declarations.size() + group->objects.size())));

  GroupIndex index = index_group_entries(*group);
  for (const auto& declaration : group->declarations) {
    const ExGuid& object_id = declaration_object_id(declaration);
    // An object has one declaration per partition, so the first one builds it and the others stop
    // here, as do ids that a newer revision already supplied.
    if (space.objects.contains(object_id)) continue;
    // The index covers only the common length of both lists, so unequal counts would leave entries
    // out. This is checked only once an object has to be built.
    if (group->declarations.size() != group->objects.size())
      return one_store_error("object declaration/data counts do not match");
    auto metadata_entry = index.find({object_id, kPartitionMetadata});
    if (metadata_entry == index.end()) return one_store_error("object metadata is missing");
    auto data_entry = index.find({object_id, kPartitionData});
    if (data_entry == index.end()) return one_store_error("object data is missing");

    const auto* metadata = std::get_if<ObjectDataEntry>(metadata_entry->second);
    if (metadata == nullptr) return one_store_error("object metadata it not an object");
    if (metadata->data.size() < 4) return eof_error();
    // The id is stored lowest byte first: the bytes 01 02 03 04 give 0x04030201.
    JcId jc_id{static_cast<std::uint32_t>(metadata->data[0]) | (static_cast<std::uint32_t>(metadata->data[1]) << 8) |
               (static_cast<std::uint32_t>(metadata->data[2]) << 16) |
               (static_cast<std::uint32_t>(metadata->data[3]) << 24)};

    const auto* data = std::get_if<ObjectDataEntry>(data_entry->second);
    if (data == nullptr) return one_store_error("object data it not an object");
    TOVRIN_TRY(charge(cache, kObjectCost + data->data.size()));
    Reader props_reader = reader_from_bytes(data->data);
    ObjectPropSet props = TOVRIN_TRY(parse_object_prop_set(props_reader));

    std::optional<FileBlob> file_data;
    if (auto blob_entry = index.find({object_id, kPartitionFileData}); blob_entry != index.end()) {
      const auto* reference = std::get_if<BlobReferenceEntry>(blob_entry->second);
      if (reference == nullptr) return one_store_error("blob object is not a blob");
      const FileBlob* blob = package.object_data_blobs.find(reference->blob_id);
      if (blob == nullptr) return one_store_error("blob not found");
      file_data = *blob;
    }

    std::vector<ExGuid> context_refs;
    std::vector<CellId> object_space_refs;
    // A cell reference with this space's own id needs only its context half; a reference to
    // another space keeps the full pair.
    for (const CellId& cell : data->cell_refs) {
      if (cell.second == space.id) context_refs.push_back(cell.first);
      else object_space_refs.push_back(cell);
    }
    // More ids than references are accepted here, and build_id_mapping leaves the surplus
    // unmapped; fewer are an error.
    if (props.object_ids.size() < data->object_refs.size())
      return one_store_error("object ref array sizes do not match");
    if (props.object_space_ids.size() + props.context_ids.size() != data->cell_refs.size())
      return one_store_error("object space/context array sizes do not match");

    auto mapping = std::make_shared<const PackagingIdMapping>(
        build_id_mapping(props, data->object_refs, context_refs, object_space_refs));
    space.objects.emplace(object_id,
                          Object{space.context, jc_id, std::move(props), std::move(file_data), std::move(mapping)});
  }
  return {};
}

// Copies the revision's objects out of the space, so take_in_group must have run for all its
// groups first; an object missing from the space is an error. The cost sums all entries of the
// groups, so reusing the revision later is charged by its size: a 4-byte metadata entry and a
// 100-byte data entry add 68 + 164 = 232.
ErrorOr<CachedRevision> cache_revision(const ObjectSpace& space, const DataElementPackage& package,
                                       const RevisionManifest& manifest, std::map<RevisionRole, ExGuid> roots) {
  CachedRevision cached;
  cached.roots = std::move(roots);
  for (const ExGuid& group_id : manifest.group_references) {
    const ObjectGroup* group = find_object_group(package, group_id);
    if (group == nullptr) return one_store_error("object group not found");
    if (group->declarations.size() != group->objects.size())
      return one_store_error("object declaration/data counts do not match");
    for (const auto& declaration : group->declarations) {
      const ExGuid& object_id = declaration_object_id(declaration);
      auto it = space.objects.find(object_id);
      if (it == space.objects.end()) return one_store_error("object id not found");
      cached.objects.insert_or_assign(object_id, it->second);
    }
    for (const auto& entry : group->objects) cached.cost += entry_cost(entry);
  }
  return cached;
}

std::string roots_debug(const std::map<RevisionRole, ExGuid>& roots) {
  std::string out = "{";
  bool first = true;
  for (const auto& [role, id] : roots) {
    out += fmt::format("{}{}: {}", first ? "" : ", ", role_name(role), id.text());
    first = false;
  }
  return out + "}";
}

}  // namespace

std::optional<ExGuid> PackagingIdMapping::get_object_id(std::size_t hint, CompactId id) const {
  auto it = by_object_id.find(id);
  return lookup(it == by_object_id.end() ? nullptr : &it->second, hint);
}

std::optional<CellId> PackagingIdMapping::get_object_space_id(std::size_t hint, CompactId id) const {
  auto it = by_object_space_id.find(id);
  return lookup(it == by_object_space_id.end() ? nullptr : &it->second, hint);
}

// Pairs ids with references by order. Object ids and context ids share one map and one running
// position, so with two object ids and one context id the context has position 2; object space ids
// have their own map and count from 0. The hints given to get_object_id and get_object_space_id
// must be counted the same way.
PackagingIdMapping build_id_mapping(const ObjectPropSet& props, const std::vector<ExGuid>& object_refs,
                                    const std::vector<ExGuid>& context_refs,
                                    const std::vector<CellId>& object_space_refs) {
  PackagingIdMapping mapping;
  std::uint64_t position = 0;
  for (std::size_t i = 0; i < props.object_ids.size() && i < object_refs.size(); ++i)
    mapping.by_object_id[props.object_ids[i]].emplace_back(position++, object_refs[i]);
  for (std::size_t i = 0; i < props.context_ids.size() && i < context_refs.size(); ++i)
    mapping.by_object_id[props.context_ids[i]].emplace_back(position++, context_refs[i]);
  for (std::size_t i = 0; i < props.object_space_ids.size() && i < object_space_refs.size(); ++i)
    mapping.by_object_space_id[props.object_space_ids[i]].emplace_back(i, object_space_refs[i]);
  return mapping;
}

std::string ObjectSpace::debug() const {
  std::string objects_text = "{";
  bool first = true;
  for (const auto& [object_id, object] : objects) {
    objects_text += fmt::format("{}{}: {}", first ? "" : ", ", object_id.text(), object.debug());
    first = false;
  }
  objects_text += "}";
  return fmt::format("ObjectSpace {{ id: {}, context: {}, roots: {}, objects: {} }}", id.text(), context.text(),
                     roots_debug(roots), objects_text);
}

const Object* ObjectSpace::get_object(const ExGuid& object_id) const {
  auto it = objects.find(object_id);
  return it == objects.end() ? nullptr : &it->second;
}

std::optional<ExGuid> ObjectSpace::content_root() const {
  auto it = roots.find(RevisionRole::DefaultContent);
  if (it == roots.end()) return std::nullopt;
  return it->second;
}

std::optional<ExGuid> ObjectSpace::metadata_root() const {
  auto it = roots.find(RevisionRole::Metadata);
  if (it == roots.end()) return std::nullopt;
  return it->second;
}

// A role declared twice keeps its last object, and a root id that yields no role fails the whole
// collection.
ErrorOr<std::map<RevisionRole, ExGuid>> collect_revision_roots(
    const std::vector<RevisionManifestRootDeclare>& declares) {
  std::map<RevisionRole, ExGuid> roots;
  for (const auto& declare : declares) {
    RevisionRole role = TOVRIN_TRY(revision_role_from_root_id(declare.root_id));
    roots.insert_or_assign(role, declare.object_id);
  }
  return roots;
}

// Sixteen times the cost of what the package holds, plus 1048576 that even an empty package gets.
// One manifest and one 100-byte data entry make 64 + 164 = 228, so the budget is 16 * 228 +
// 1048576 = 1052224.
std::uint64_t assembly_budget(const DataElementPackage& package) {
  std::uint64_t held = kObjectCost * package.revision_manifests.size();
  for (const auto& [group_id, group] : package.object_groups)
    for (const auto& entry : group.objects) held += entry_cost(entry);
  return 16 * held + (std::uint64_t{1} << 20);
}

// Declarations and entries belong together by position, up to the end of the shorter list. A
// repeated pair of object and partition keeps its last entry. The values point into the group,
// which must outlive the index.
GroupIndex index_group_entries(const ObjectGroup& group) {
  GroupIndex index;
  std::size_t n = std::min(group.declarations.size(), group.objects.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& declaration = group.declarations[i];
    index.insert_or_assign({declaration_object_id(declaration), declaration_partition_id(declaration)},
                           &group.objects[i]);
  }
  return index;
}

ErrorOr<std::pair<CellId, ObjectSpace>> build_object_space(const StorageIndexCellMapping& mapping,
                                                           const StorageIndex& index, const DataElementPackage& package,
                                                           RevisionCache& cache) {
  ObjectSpace space;
  space.id = mapping.cell_id.second;
  space.context = mapping.cell_id.first;

  const ExGuid* current = package.cell_manifests.find(mapping.mapping_id);
  // Only a cell manifest that is present and names the nil id may end without any revision; the
  // result is then an empty space instead of an error.
  bool revisions_expected = current == nullptr || !current->is_nil();

  std::optional<ExGuid> next = find_revision_manifest_id(package, index, mapping.mapping_id);
  if (!next) {
    for (const auto& [revision_id, revision_mapping] : index.revision_mappings) {
      if (revision_mapping.serial == mapping.serial) {
        next = revision_mapping.mapping_id;
        break;
      }
    }
  }
  if (!next) {
    if (revisions_expected) return one_store_error("no revision manifest id found");
    return std::pair{mapping.cell_id, std::move(space)};
  }

  // Newest to oldest. A chain that comes back to a manifest already walked would never end.
  std::unordered_set<ExGuid> walked;
  while (next) {
    ExGuid manifest_id = *next;
    // Cleared so that a manifest with a nil base ends the walk.
    next.reset();
    if (!walked.insert(manifest_id).second) return one_store_error("revision chain loops back on itself");
    TOVRIN_TRY(charge(cache, kObjectCost));  // a step of the walk, even over a revision without objects
    const RevisionManifest* manifest = package.revision_manifests.find(manifest_id);
    if (manifest == nullptr) return one_store_error("revision manifest not found");
    if (!manifest->base_rev_id.is_nil()) {
      next = resolve_revision_manifest_id(package, index, manifest->base_rev_id);
      if (!next) return one_store_error("revision manifest id not found");
    }

    // The context is part of the key because each object carries the context of the space it was
    // built for.
    std::pair<ExGuid, ExGuid> key{space.context, manifest->rev_id};
    if (auto hit = cache.revisions.find(key); hit != cache.revisions.end()) {
      // A hit still pays for its objects; the revision's full cost is charged even for those the
      // space already has.
      TOVRIN_TRY(charge(cache, hit->second.cost));
      for (const auto& [role, object_id] : hit->second.roots) space.roots.insert_or_assign(role, object_id);
      // An object already met belongs to a newer revision; the cached copy never replaces it.
      for (const auto& [object_id, object] : hit->second.objects) space.objects.try_emplace(object_id, object);
      continue;
    }

    auto roots = TOVRIN_TRY(collect_revision_roots(manifest->root_declares));
    for (const auto& [role, object_id] : roots) space.roots.insert_or_assign(role, object_id);
    for (const ExGuid& group_id : manifest->group_references)
      TOVRIN_TRY(take_in_group(space, package, group_id, cache));
    // Must follow the loop over the groups, which puts the objects in the space. The roots are
    // moved away here, so their merge into the space has to come earlier.
    CachedRevision cached = TOVRIN_TRY(cache_revision(space, package, *manifest, std::move(roots)));
    cache.revisions.insert_or_assign(key, std::move(cached));
  }
  return std::pair{mapping.cell_id, std::move(space)};
}

}  // namespace tovrin::parser::fsshttpb
