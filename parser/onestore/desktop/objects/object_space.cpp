/*
 * Reads an object space: its revisions in list order, the objects they declare and the roots that
 * lead into them. parse_object_space opens the referenced list, parse_revision_manifest_list walks
 * it, and parse_revision handles each revision, passing object groups to parse_object_group_list.
 * Objects go straight into one shared map as they are met, so a later revision can build on
 * earlier ones. Roots stay with their revision until the list ends, when choose_roots picks among
 * them. Each revision's last ID table is kept for revisions that depend on it.
 */
#include "parser/onestore/desktop/objects/object_space.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "parser/log.h"
#include "parser/onestore/desktop/objects/object_declaration.h"

namespace tovrin::parser::desktop {

namespace {

// Only 1, 2 and 4 are roles; any other number, such as 3, fails the parse of the revision.
ErrorOr<RootRole> root_role_of(std::uint32_t number) {
  switch (number) {
    case 1: return RootRole::DefaultContent;
    case 2: return RootRole::MetadataRoot;
    case 4: return RootRole::VersionMetadataRoot;
    default: return one_store_error(fmt::format("Invalid root role: {}", number) + TOVRIN_HERE);
  }
}

bool is_revision_start(const FileNode& node) {
  return node.is<RevisionManifestStart4FND>() || node.is<RevisionManifestStart6FND>() ||
         node.is<RevisionManifestStart7FND>();
}

// The context of a revision: only the seventh start form names one; the others are in the default
// context, whose id is all zeros.
bool in_default_context(const FileNode& node) {
  auto* s7 = node.as<RevisionManifestStart7FND>();
  return s7 == nullptr || s7->gctxid == ExGuid{};
}

// Call it only on a node that passed is_revision_start: the last branch dereferences the seventh
// form without a test. That form holds the sixth as its base, so both share one path.
RevisionHeader revision_header(const FileNode& node) {
  RevisionHeader header;
  header.default_context = in_default_context(node);
  if (auto* s = node.as<RevisionManifestStart4FND>()) {
    header.rid = s->rid;
    header.dependent = s->rid_dependent;
    header.role = s->revision_role;
  } else {
    const auto& s6 = node.is<RevisionManifestStart6FND>() ? *node.as<RevisionManifestStart6FND>()
                                                          : node.as<RevisionManifestStart7FND>()->base;
    header.rid = s6.rid;
    header.dependent = s6.rid_dependent;
    header.role = s6.revision_role;
  }
  return header;
}

// Together with the default context, this role marks the revision whose roots come first.
constexpr std::uint32_t kDefaultRevisionRole = 1;

// The roots of an object space: those of the newest revision of the default content (the last one
// the list starts or names for that context and role), with any role it lacks taken from the
// revisions it builds on and then from the other default-context revisions, newest first. Revisions
// of other contexts never give roots, unless the list holds no default-context revision at all.
Roots choose_roots(const std::vector<RevisionHeader>& revisions, std::optional<std::size_t> newest) {
  Roots roots;
  auto take = [&](const RevisionHeader& revision) {
    // The first root taken for a role stays, so the order of the take calls below is the order of
    // preference.
    for (const auto& [role, id] : revision.roots) roots.try_emplace(role, id);
  };
  // No revision was named newest, so the last one in the default context stands in.
  if (!newest) {
    for (std::size_t i = revisions.size(); i-- > 0;)
      if (revisions[i].default_context) {
        newest = i;
        break;
      }
  }
  if (!newest) {
    // With no default-context revision at all, roots are taken in list order, and here the
    // earliest revision wins.
    for (const auto& revision : revisions) take(revision);
    return roots;
  }
  std::unordered_map<ExGuid, std::size_t> index;
  // If a revision id occurs twice, the later position is kept.
  for (std::size_t i = 0; i < revisions.size(); ++i) index[revisions[i].rid] = i;
  std::size_t at = *newest;
  // Each revision depends on an earlier one, so the chain is no longer than the list.
  for (std::size_t steps = 0; steps <= revisions.size(); ++steps) {
    take(revisions[at]);
    auto next = index.find(revisions[at].dependent);
    // Stops at a zero id, at a revision the list does not hold, and at one that depends on itself.
    if (revisions[at].dependent == ExGuid{} || next == index.end() || next->second == at) break;
    at = next->second;
  }
  // Fills only roles still missing; revisions already visited add nothing the second time.
  for (std::size_t i = revisions.size(); i-- > 0;)
    if (revisions[i].default_context) take(revisions[i]);
  return roots;
}

// In the default context the latest version of an object wins. In other contexts an object is
// stored only if its id is new, so they can add objects but never overwrite one, not even by an
// object revision.
void insert_object(Objects& objects, ExGuid id, Object object, bool replaces) {
  if (replaces) objects.insert_or_assign(id, std::move(object));
  else objects.try_emplace(id, std::move(object));
}

}  // namespace

std::string_view root_role_name(RootRole role) {
  switch (role) {
    case RootRole::DefaultContent: return "DefaultContent";
    case RootRole::MetadataRoot: return "MetadataRoot";
    case RootRole::VersionMetadataRoot: return "VersionMetadataRoot";
  }
  // Reached only by a value outside the enumeration; the name is then empty.
  return {};
}

std::string ObjectSpace::debug() const {
  std::string text = fmt::format("ObjectSpace {{ id: {}, roots: {{", id.debug());
  bool first = true;
  for (const auto& [role, root] : roots) {
    text += fmt::format("{}{}: {}", first ? "" : ", ", root_role_name(role), root.debug());
    first = false;
  }
  text += "}, objects: {";
  first = true;
  for (const auto& [object_id, object] : objects) {
    text += fmt::format("{}{}: {}", first ? "" : ", ", object_id.debug(), object.debug());
    first = false;
  }
  return text + "} }";
}

// The pointer leads into the space's own map, so it must not be used after the entry or the space
// is gone.
const Object* ObjectSpace::get_object(const ExGuid& object_id) const {
  auto it = objects.find(object_id);
  return it == objects.end() ? nullptr : &it->second;
}

// Gives nothing when no revision supplied this role, so callers must allow for a space without a
// content root.
std::optional<ExGuid> ObjectSpace::content_root() const {
  auto it = roots.find(RootRole::DefaultContent);
  if (it == roots.end()) return std::nullopt;
  return it->second;
}

std::optional<ExGuid> ObjectSpace::metadata_root() const {
  auto it = roots.find(RootRole::MetadataRoot);
  if (it == roots.end()) return std::nullopt;
  return it->second;
}

ErrorOr<std::optional<ObjectSpace>> parse_object_space(NodeIterator& it, const DesktopParseContext& context) {
  auto* reference = it.peek_as<ObjectSpaceManifestListReferenceFND>();
  if (!reference) return std::optional<ObjectSpace>{};
  it.consume();
  // Works on a copy so that the id of this space reaches its objects without changing the caller's
  // context.
  DesktopParseContext space_context = context;
  space_context.object_space_id = reference->gosid;
  ObjectSpace space;
  space.id = reference->gosid;
  NodeIterator revisions(reference->last_revision.list);
  bool read = TOVRIN_TRY(parse_revision_manifest_list(revisions, space_context, space.roots, space.objects));
  // Here the missing list start is an error, because the reference promised a revision manifest
  // list.
  if (!read) return one_store_error("ObjectSpace should point to a RevisionManifestList");
  return std::optional<ObjectSpace>{std::move(space)};
}

// Returns false, with the iterator unmoved, when no list starts here. Roots are set only on
// success, but objects is filled along the way and may hold part of the list after a failure.
ErrorOr<bool> parse_revision_manifest_list(NodeIterator& it, const DesktopParseContext& context, Roots& roots,
                                           Objects& objects) {
  if (!it.peek_as<RevisionManifestListStartFND>()) return false;
  it.consume();
  std::vector<RevisionHeader> revisions;
  std::unordered_map<ExGuid, std::size_t> revision_index;
  // The newest revision of the default context in the default role, as the list names it so far.
  std::optional<std::size_t> newest;
  // Holds the last ID table of each revision read so far, by revision id; parse_revision both
  // looks up and adds to it.
  RevisionTables tables;
  auto finish = [&] {
    roots = choose_roots(revisions, newest);
    return true;
  };
  while (const FileNode* node = it.peek()) {
    const std::size_t before = it.index();
    if (auto* role = node->as<RevisionRoleDeclarationFND>()) {
      it.consume();
      auto found = revision_index.find(role->rid);
      // A role given to an unknown revision is ignored here, while the form with a context fails
      // on it.
      if (found != revision_index.end() && role->revision_role == kDefaultRevisionRole) newest = found->second;
    } else if (auto* declaration = node->as<RevisionRoleAndContextDeclarationFND>()) {
      auto found = revision_index.find(declaration->base.rid);
      if (found == revision_index.end())
        return one_store_error("RevisionRoleAndContextDeclarationFND points to a non-existent revision");
      it.consume();
      // The same role in another context must not move newest, or that context's roots would come
      // first.
      if (declaration->gctxid == ExGuid{} && declaration->base.revision_role == kDefaultRevisionRole)
        newest = found->second;
    } else if (node->is<RevisionManifestEndFND>()) {
      // parse_revision consumes the end node of its own revision, so one met at this level ends
      // the list, and what follows it is not read.
      return finish();
    } else {
      auto revision = TOVRIN_TRY(parse_revision(it, context, objects, &tables));
      if (!revision)
        return one_store_error(fmt::format("Unexpected node encountered in RevisionManifestList: {}", node->debug()) +
                               TOVRIN_HERE);
      // revisions.size() is the position the push_back below will fill, so both uses must come
      // before it.
      if (revision->default_context && revision->role == kDefaultRevisionRole) newest = revisions.size();
      revision_index[revision->rid] = revisions.size();
      revisions.push_back(std::move(*revision));
    }
    // Every branch should have consumed something; without this test a node left in place would
    // loop for ever.
    if (it.index() == before)
      return one_store_error(
          fmt::format("Parser did not advance while parsing RevisionManifestList entry: {}", node->debug()) +
          TOVRIN_HERE);
  }
  return finish();
}

// Gives nothing, without moving, when no revision starts here. Otherwise it reads to the
// revision's end node or the end of the list, adding objects to the shared map and roots to the
// returned header.
ErrorOr<std::optional<RevisionHeader>> parse_revision(NodeIterator& it, const DesktopParseContext& context,
                                                      Objects& objects, RevisionTables* tables_so_far) {
  const FileNode* start = it.peek();
  if (!start || !is_revision_start(*start)) return std::optional<RevisionHeader>{};
  it.consume();
  RevisionHeader header = revision_header(*start);
  const ExGuid rid = header.rid;
  // Refers into header, so roots found below travel with it when it is returned.
  Roots& roots = header.roots;
  const bool replaces = header.default_context;
  // Stays null when the revision depended on is unknown or had no table; copying a range of
  // entries then fails. The plain pointer remains valid because tables_so_far is not changed until
  // this revision is finished.
  const GlobalIdTable* dependency = nullptr;
  if (tables_so_far) {
    auto found = tables_so_far->find(header.dependent);
    if (found != tables_so_far->end()) dependency = found->second.get();
  }
  // Tables in the order read; the last one resolves root references and is handed on to
  // dependents.
  std::vector<std::shared_ptr<const GlobalIdTable>> tables;

  while (const FileNode* node = it.peek()) {
    const std::size_t before = it.index();
    if (node->is<RevisionManifestEndFND>()) {
      it.consume();
      break;
    }
    if (node->is<ObjectGroupStartFND>() || node->is<ObjectGroupListReferenceFND>()) {
      if (auto* reference = it.peek_as<ObjectGroupListReferenceFND>()) {
        it.consume();
        // A referenced group has its own iterator, so its end node needs no skipping in this one.
        NodeIterator group(reference->list);
        TOVRIN_TRY(parse_object_group_list(group, context, objects, replaces));
      } else {
        // A group in place: it stops in front of its end node, which the revision then skips.
        TOVRIN_TRY(parse_object_group_list(it, context, objects, replaces));
        if (it.peek_as<ObjectGroupEndFND>()) it.consume();
      }
      if (it.peek_as<ObjectInfoDependencyOverridesFND>()) it.consume();
    } else if (auto table = TOVRIN_TRY(parse_global_id_table(it, dependency, context.carry_over_budget))) {
      // Shared because each object declared under the table keeps it as its mapping, beyond the
      // life of this call.
      auto shared = std::make_shared<const GlobalIdTable>(std::move(*table));
      DesktopParseContext table_context = context;
      table_context.mapping = shared;
      if (it.peek_as<DataSignatureGroupDefinitionFND>()) it.consume();
      // Takes declarations and object revisions in any mix until a node is neither. Each is stored
      // before the next is read, so a revision can refer to an object declared just above it.
      for (;;) {
        auto declared = TOVRIN_TRY(parse_object_declaration(it, table_context));
        if (declared) {
          ExGuid id = TOVRIN_TRY(resolve_compact_id(*shared, declared->oid));
          insert_object(objects, id, std::move(declared->object), replaces);
        } else {
          auto revised = TOVRIN_TRY(parse_object_revision(it, table_context, *shared, objects));
          if (!revised) break;
          insert_object(objects, revised->first, std::move(revised->second), replaces);
        }
        if (it.peek_as<ObjectInfoDependencyOverridesFND>()) it.consume();
      }
      tables.push_back(std::move(shared));
    } else if (auto* root = node->as<RootObjectReference2FNDX>()) {
      it.consume();
      // oid_root is a compact id and means nothing without a table. The third form below carries a
      // full id and needs none.
      if (tables.empty())
        return one_store_error("Unable to resolve RootObjectReference2FNDX ID: no global ID table found" + TOVRIN_HERE);
      ExGuid id = TOVRIN_TRY(resolve_compact_id(*tables.back(), root->oid_root));
      RootRole role = TOVRIN_TRY(root_role_of(root->root_role));
      // A second root for the same role is dropped; the first in the revision stays.
      roots.try_emplace(role, id);
    } else if (auto* root3 = node->as<RootObjectReference3FND>()) {
      it.consume();
      RootRole role = TOVRIN_TRY(root_role_of(root3->root_role));
      if (!roots.try_emplace(role, root3->oid_root).second)
        log_warning(fmt::format("An item with role {} is already present", root_role_name(role)));
    } else if (node->is<DataSignatureGroupDefinitionFND>()) {
      it.consume();
    } else if (node->is<ObjectInfoDependencyOverridesFND>()) {
      // Only adjusts reference counts; real files also place it after a table that declares nothing.
      it.consume();
    } else {
      return one_store_error(fmt::format("Unexpected node (parsing Revision): {}", node->debug()) + TOVRIN_HERE);
    }
    if (it.index() == before)
      return one_store_error(fmt::format("Parser did not advance while parsing Revision entry: {}", node->debug()) +
                             TOVRIN_HERE);
  }
  // Done last, so a revision that fails leaves no table behind. One without a table of its own
  // adds no entry, and its dependents find no dependency.
  if (tables_so_far && !tables.empty()) (*tables_so_far)[rid] = tables.back();
  return std::optional<RevisionHeader>{std::move(header)};
}

// Reads one group, whose order is fixed: start node, ID table, then declarations and object
// revisions. It stops in front of the end node or when the nodes run out, so a group without an
// end node is accepted too.
ErrorOr<void> parse_object_group_list(NodeIterator& it, const DesktopParseContext& context, Objects& objects,
                                      bool replaces) {
  const FileNode* first = it.peek();
  if (first) it.consume();
  if (!first || !first->is<ObjectGroupStartFND>())
    return one_store_error("Object group lists must start with an ObjectGroupStartFND node." + TOVRIN_HERE);
  // No dependency is passed, so a group's table must spell out its entries; a node that copies a
  // range fails here.
  auto table = TOVRIN_TRY(parse_global_id_table(it));
  if (!table) return one_store_error("Global ID table not found in ObjectGroupList" + TOVRIN_HERE);
  auto shared = std::make_shared<const GlobalIdTable>(std::move(*table));
  DesktopParseContext group_context = context;
  group_context.mapping = shared;
  while (const FileNode* node = it.peek()) {
    const std::size_t before = it.index();
    if (node->is<DataSignatureGroupDefinitionFND>()) {
      it.consume();
      continue;
    }
    if (node->is<ObjectGroupEndFND>()) break;
    auto declared = TOVRIN_TRY(parse_object_declaration(it, group_context));
    if (declared) {
      ExGuid id = TOVRIN_TRY(resolve_compact_id(*shared, declared->oid));
      insert_object(objects, id, std::move(declared->object), replaces);
    } else {
      auto revised = TOVRIN_TRY(parse_object_revision(it, group_context, *shared, objects));
      // Unlike the loop under a revision's table, which leaves an unfamiliar node to its caller, a
      // group treats it as an error.
      if (!revised)
        return one_store_error(fmt::format("Unexpected node in ObjectGroupList: {}", node->debug()) + TOVRIN_HERE);
      insert_object(objects, revised->first, std::move(revised->second), replaces);
    }
    if (it.index() == before)
      return one_store_error(
          fmt::format("Parser did not advance while parsing ObjectGroupList entry: {}", node->debug()) + TOVRIN_HERE);
  }
  return {};
}

}  // namespace tovrin::parser::desktop
