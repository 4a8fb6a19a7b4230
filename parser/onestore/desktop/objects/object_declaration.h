#pragma once
// Turns an object-declaring node into an Object and the compact id it is filed under.
#include <optional>
#include <unordered_map>
#include <utility>

#include "parser/onestore/desktop/objects/parse_context.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser::desktop {

struct DeclaredObject {
  Object object;
  CompactId oid;
};

// Nothing (without moving) when the node under the iterator declares no object.
ErrorOr<std::optional<DeclaredObject>> parse_object_declaration(NodeIterator& it, const DesktopParseContext& context);

// An object revision (ObjectRevisionWithRefCountFNDX or ObjectRevisionWithRefCount2FNDX) gives an
// object that was declared before a new property set; its kind stays. Nothing (without moving)
// for other nodes. Tables of contents written by the desktop application hold such revisions.
ErrorOr<std::optional<std::pair<ExGuid, Object>>> parse_object_revision(
    NodeIterator& it, const DesktopParseContext& context, const GlobalIdTable& table,
    const std::unordered_map<ExGuid, Object>& objects);

}  // namespace tovrin::parser::desktop
