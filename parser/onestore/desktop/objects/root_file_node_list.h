#pragma once
// The root file node list: the object spaces of the file, which of them is the default one, and
// the file data store.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "parser/onestore/desktop/objects/object_space.h"
#include "parser/onestore/desktop/objects/parse_context.h"

namespace tovrin::parser::desktop {

struct RootFileNodeList {
  std::size_t root_object_space_index = 0;  // always names an element
  std::vector<ObjectSpace> object_spaces;
  std::string debug() const;
};

// The property sets of the list's declarations move into the objects built from them.
ErrorOr<RootFileNodeList> parse_root_file_node_list(FileNodeList& list, DesktopParseContext context);
// Nothing (without moving) when the node under the iterator is no file data store list reference.
ErrorOr<std::optional<FileDataStore>> parse_file_data_store_list(NodeIterator& it);

}  // namespace tovrin::parser::desktop
