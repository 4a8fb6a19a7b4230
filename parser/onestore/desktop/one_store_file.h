/*
 * Keeps the raw parts of a desktop store beside the object spaces built from them; the OneStore
 * queries are answered from the header and the root file node list.
 */
#pragma once
// A whole desktop revision-store file (.one section or .onetoc2 table of contents).
#include <string>
#include <vector>

#include "parser/onestore/desktop/file_node/file_node.h"
#include "parser/onestore/desktop/file_structure/header.h"
#include "parser/onestore/desktop/file_structure/transaction_log_fragment.h"
#include "parser/onestore/desktop/objects/root_file_node_list.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser::desktop {

struct FileChunkReference64 {
  std::uint64_t stp = 0;
  std::uint64_t cb = 0;
};

struct FreeChunkListFragment {
  std::uint32_t crc = 0;
  FileChunkReference64x32 fcr_next_chunk;
  std::vector<FileChunkReference64> fcr_free_chunk;
  // Size in bytes of the whole fragment, the crc and next reference included.
  std::uint64_t size = 0;
};

class OneStoreFile final : public OneStore {
 public:
  Header header;
  std::vector<FreeChunkListFragment> free_chunk_list;
  std::vector<TransactionLogFragment> transaction_log;
  std::vector<FileNodeListFragment> hashed_chunk_list;
  // The property sets of its declarations have moved into the objects of root_file_node_list once
  // parsing is done.
  FileNodeList file_node_list_root;
  RootFileNodeList root_file_node_list;

  std::string debug() const override;
  ErrorOr<StoreType> store_type() const override;
  const ObjectSpaceAccess& data_root() const override;
  const ObjectSpaceAccess* object_space(const CellId& id) const override;
};

ErrorOr<OneStoreFile> parse_one_store_file(Reader& reader);

}  // namespace tovrin::parser::desktop
