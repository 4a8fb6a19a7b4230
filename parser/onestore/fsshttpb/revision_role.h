#pragma once
// The roles under which a packaged revision declares its root objects.

#include <cstdint>
#include <string_view>

#include "parser/errors.h"
#include "parser/ids.h"

namespace tovrin::parser::fsshttpb {

enum class RevisionRole : std::uint8_t { DefaultContent = 1, Metadata = 2, EncryptionKey = 3, VersionMetadata = 4 };

std::string_view role_name(RevisionRole role);
// The role a root declaration's id stands for: its GUID must be the root-role GUID and its
// value 1 to 4.
ErrorOr<RevisionRole> revision_role_from_root_id(const ExGuid& root_id);

}  // namespace tovrin::parser::fsshttpb
