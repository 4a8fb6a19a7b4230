/*
 * Turns root declaration ids into revision roles, and roles into names for display.
 */
#include "parser/onestore/fsshttpb/revision_role.h"

#include <fmt/format.h>

namespace tovrin::parser::fsshttpb {

std::string_view role_name(RevisionRole role) {
  switch (role) {
    case RevisionRole::DefaultContent: return "DefaultContent";
    case RevisionRole::Metadata: return "Metadata";
    case RevisionRole::EncryptionKey: return "EncryptionKey";
    case RevisionRole::VersionMetadata: return "VersionMetadata";
  }
  return "Unknown";
}

ErrorOr<RevisionRole> revision_role_from_root_id(const ExGuid& root_id) {
  static const Guid kRootRoleGuid = guid_constant("4A3717F8-1C14-49E7-9526-81D942DE1741");
  if (root_id.guid != kRootRoleGuid) return one_store_error("invalid root declare root id");
  // Must run before the cast: the enum is one byte wide, so an unchecked 257 would narrow to 1 and
  // pass for DefaultContent.
  if (root_id.value < 1 || root_id.value > 4)
    return one_store_error(fmt::format("invalid root declare id exguid value {}", root_id.value));
  return static_cast<RevisionRole>(root_id.value);
}

}  // namespace tovrin::parser::fsshttpb
