#pragma once
// What the object-space readers carry down while they read, and the node-list iterator they walk.
#include <cstddef>
#include <memory>
#include <vector>

#include "parser/onestore/desktop/file_node/file_node.h"
#include "parser/onestore/desktop/objects/global_id_table.h"

namespace tovrin::parser::desktop {

struct DesktopParseContext {
  std::shared_ptr<const GlobalIdTable> mapping = std::make_shared<const GlobalIdTable>();
  const FileDataStore* file_data = nullptr;  // borrowed for the parse; absent until found
  ExGuid object_space_id;
  // Entries that global id tables may still carry over from the tables they depend on: one small
  // node can copy a whole table, so crafted files could otherwise multiply memory. Null means
  // unbounded.
  std::uint64_t* carry_over_budget = nullptr;
};

// Valid files carry over far fewer entries than they have bytes.
inline std::uint64_t carry_over_budget_for(std::uint64_t file_length) { return file_length + 65536; }

// A list's nodes with the index of the next one; "consume" moves the index by one. The nodes are
// reachable for change because building an object moves the declaration's property set into it
// rather than copying it.
class NodeIterator {
 public:
  explicit NodeIterator(FileNodeList& list) : nodes_(&list.file_node_sequence) {}
  bool at_end() const { return index_ >= nodes_->size(); }
  FileNode* peek() const { return at_end() ? nullptr : &(*nodes_)[index_]; }
  template <typename T>
  T* peek_as() const {
    FileNode* node = peek();
    return node ? std::get_if<T>(&node->fnd) : nullptr;
  }
  void consume() { ++index_; }
  std::size_t index() const { return index_; }

 private:
  std::vector<FileNode>* nodes_;
  std::size_t index_ = 0;
};

}  // namespace tovrin::parser::desktop
