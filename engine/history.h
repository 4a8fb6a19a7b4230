// Editing with undo: every change of the document is one replacement of a range of blocks, which
// records the blocks it removed so that undo can put them back. Typing in one block coalesces
// into one step when the caller passes the same non-zero group for consecutive replacements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/block_document.h"

namespace tovrin::engine {

struct Step {
  std::uint32_t from = 0;
  std::uint32_t inserted = 0;  // blocks this step put in at `from`
  std::vector<Block> removed;  // blocks it took out, to put back on undo
  std::uint32_t group = 0;
};

// What the last edit, undo or redo changed: `removed` blocks at `from` became `inserted` blocks.
struct Change {
  std::uint32_t from = 0;
  std::uint32_t removed = 0;
  std::uint32_t inserted = 0;
};

struct History {
  std::vector<Step> undo;
  std::vector<Step> redo;
  Change last;
  bool may_coalesce = false;  // an undo or redo (or a new document) breaks a typing group
};

// Histories are written with the second header, whose fingerprint is made of the blocks' own; those
// written with the first, whose fingerprint reads the whole document, are still read.
inline constexpr std::string_view kHistoryHeader = "PEMRO-HISTORY 2";
inline constexpr std::string_view kFirstHistoryHeader = "PEMRO-HISTORY 1";
inline constexpr std::size_t kHistoryDepth = 1000;  // older steps are dropped first

// Replaces `count` blocks at `from` by `blocks` (clipped to the document; a document never ends
// empty). Returns false, changing nothing, when `from` lies past the end.
bool replace_blocks(Document& doc, History& history, std::uint32_t from, std::uint32_t count, std::vector<Block> blocks,
                    std::uint32_t group);
bool undo(Document& doc, History& history);
bool redo(Document& doc, History& history);
void clear_history(History& history);

// The fingerprints of a document's blocks, kept in step with its changes: the document's
// fingerprint then costs the blocks changed since it was last taken, not a pass over every block.
class BlockFingerprints {
 public:
  // `removed` blocks at `from` became `inserted` blocks.
  void changed(const Change& change);
  // The document changed whole.
  void reset();
  // The document's fingerprint (document_fingerprint's value).
  std::uint64_t of(const Document& doc);

 private:
  std::vector<std::uint64_t> blocks_;  // 0: not taken yet
  bool known_ = false;                 // whether blocks_ follows the document
};

// The history as text: the header, a fingerprint of the document, then the newest `max_undo`
// undo steps and `max_redo` redo steps.
std::string export_history(const Document& doc, const History& history, std::size_t max_undo, std::size_t max_redo,
                           BlockFingerprints& fingerprints);
std::string export_history(const Document& doc, const History& history, std::size_t max_undo, std::size_t max_redo);
// Takes a history exported for this very document; anything else is refused and leaves
// `history` as it was.
bool import_history(const Document& doc, History& history, std::string_view text, BlockFingerprints& fingerprints);
bool import_history(const Document& doc, History& history, std::string_view text);

// A fingerprint of the document made of its blocks' fingerprints, in order.
std::uint64_t document_fingerprint(const Document& doc);
// The first histories' fingerprint: of the whole document's import text.
std::uint64_t first_document_fingerprint(const Document& doc);

}  // namespace tovrin::engine
