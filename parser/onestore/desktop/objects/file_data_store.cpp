/*
 * Collects the GUID and file data of each object in a referenced file data list. When the iterator
 * is not at such a reference, it returns nothing and stays put; a foreign node inside the list
 * fails the whole parse.
 */
#include <fmt/format.h>

#include "parser/onestore/desktop/objects/root_file_node_list.h"

namespace tovrin::parser::desktop {

ErrorOr<std::optional<FileDataStore>> parse_file_data_store_list(NodeIterator& it) {
  const auto* reference = it.peek_as<FileDataStoreListReferenceFND>();
  if (!reference) return std::optional<FileDataStore>{};
  it.consume();
  FileDataStore store;
  for (const FileNode& node : reference->list.file_node_sequence) {
    const auto* object = node.as<FileDataStoreObjectReferenceFND>();
    if (!object)
      return one_store_error(
          fmt::format("Unexpected item in file list: {}. Expected FileDataStoreObjectReferenceFND", node.debug()) +
          TOVRIN_HERE);
    store.push_back(FileDataStoreEntry{object->guid, object->target.file_data});
  }
  return std::optional<FileDataStore>{std::move(store)};
}

}  // namespace tovrin::parser::desktop
