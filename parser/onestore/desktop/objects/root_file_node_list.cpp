/*
 * Turns the root file node list into the object spaces of the store and picks the default one. The
 * list is walked twice: the first pass only looks for the file data store, so that the second can
 * hand it to parse_object_space wherever it stands in the list. The root id met in the second pass
 * is matched against the spaces only at the end, since it may come before or after them.
 */
#include "parser/onestore/desktop/objects/root_file_node_list.h"

#include <fmt/format.h>

namespace tovrin::parser::desktop {

std::string RootFileNodeList::debug() const {
  std::string text =
      fmt::format("RootFileNodeList {{ root_object_space_index: {}, object_spaces: [", root_object_space_index);
  for (std::size_t i = 0; i < object_spaces.size(); ++i) text += (i ? ", " : "") + object_spaces[i].debug();
  return text + "] }";
}

ErrorOr<RootFileNodeList> parse_root_file_node_list(FileNodeList& list, DesktopParseContext context) {
  std::optional<FileDataStore> file_data;
  {
    NodeIterator it(list);
    while (!it.at_end()) {
      auto store = TOVRIN_TRY(parse_file_data_store_list(it));
      if (!store) {
        it.consume();
        continue;
      }
      if (file_data) return one_store_error("Only one file_data_store can exist in the root node list" + TOVRIN_HERE);
      file_data = std::move(store);
    }
  }
  // Borrows the local above, so the pointer is good only until this function returns.
  if (file_data) context.file_data = &*file_data;

  RootFileNodeList root;
  std::optional<ExGuid> root_id;
  NodeIterator it(list);
  while (const FileNode* node = it.peek()) {
    const std::size_t before = it.index();
    if (auto space = TOVRIN_TRY(parse_object_space(it, context))) {
      root.object_spaces.push_back(std::move(*space));
    } else if (TOVRIN_TRY(parse_file_data_store_list(it))) {
      // taken in the first pass
    } else if (auto* manifest_root = node->as<ObjectSpaceManifestRootFND>()) {
      // A later manifest root node replaces an earlier one.
      root_id = manifest_root->gosid_root;
      it.consume();
    } else {
      return one_store_error(fmt::format("Unexpected entry in the root file node list: {}", node->debug()) +
                             TOVRIN_HERE);
    }
    // An entry accepted without moving the iterator would be read again forever.
    if (it.index() == before)
      return one_store_error(
          fmt::format("Parser did not advance while parsing root file node list entry: {}", node->debug()) +
          TOVRIN_HERE);
  }
  if (!root_id) return one_store_error("Root file node list did not contain a node with the root ID" + TOVRIN_HERE);
  // Should two spaces carry the root id, the first in list order is taken.
  for (std::size_t i = 0; i < root.object_spaces.size(); ++i) {
    if (root.object_spaces[i].id == *root_id) {
      root.root_object_space_index = i;
      return root;
    }
  }
  return one_store_error("Should have a default object space" + TOVRIN_HERE);
}

}  // namespace tovrin::parser::desktop
