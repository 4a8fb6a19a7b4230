#pragma once
// One object space of a desktop store, read revision by revision into its roots and objects.
#include <optional>
#include <string>
#include <unordered_map>

#include "parser/onestore/desktop/objects/parse_context.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser::desktop {

enum class RootRole { DefaultContent = 1, MetadataRoot = 2, VersionMetadataRoot = 4 };
std::string_view root_role_name(RootRole role);

class ObjectSpace final : public ObjectSpaceAccess {
 public:
  ExGuid id;
  std::unordered_map<RootRole, ExGuid> roots;
  std::unordered_map<ExGuid, Object> objects;

  std::string debug() const override;
  const Object* get_object(const ExGuid& object_id) const override;
  std::optional<ExGuid> content_root() const override;
  std::optional<ExGuid> metadata_root() const override;
};

using Roots = std::unordered_map<RootRole, ExGuid>;
using Objects = std::unordered_map<ExGuid, Object>;

// Nothing (without moving) when the node under the iterator is no object space reference.
ErrorOr<std::optional<ObjectSpace>> parse_object_space(NodeIterator& it, const DesktopParseContext& context);
ErrorOr<bool> parse_revision_manifest_list(NodeIterator& it, const DesktopParseContext& context, Roots& roots,
                                           Objects& objects);
// The final global identification table of each revision read so far in a revision manifest list.
using RevisionTables = std::unordered_map<ExGuid, std::shared_ptr<const GlobalIdTable>>;

// What one revision manifest says about itself: its id, the revision it builds on, its context and
// role, and the roots it declares (the first declaration of a role wins inside one revision).
struct RevisionHeader {
  ExGuid rid;
  ExGuid dependent;
  // The default context is the page or section as it is now; other contexts (such as the page's
  // version history) hold other states of it.
  bool default_context = true;
  std::uint32_t role = 0;
  Roots roots;
};

// Objects of a revision in the default context replace earlier ones of the same id; objects of
// other contexts only fill ids nothing else declares.
ErrorOr<std::optional<RevisionHeader>> parse_revision(NodeIterator& it, const DesktopParseContext& context,
                                                      Objects& objects, RevisionTables* tables_so_far = nullptr);
ErrorOr<void> parse_object_group_list(NodeIterator& it, const DesktopParseContext& context, Objects& objects,
                                      bool replaces = true);

}  // namespace tovrin::parser::desktop
