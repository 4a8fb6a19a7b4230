// Fuzz target: import text (outside data: notes from disk pass through it) and history text.
// Besides crashes it checks that whatever import_text reads encodes and reads back to the same
// blocks, that the note HTML leaves the page holes in order, each a whole run of list items where
// it holds any, and that an accepted history undoes and redoes to the end without leaving the
// document.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/block_document.h"
#include "engine/history.h"
#include "engine/note_html.h"

using namespace tovrin::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Before a U+001E byte is the document's import text, after it the history text.
  std::string_view history_text;
  std::size_t split = input.find("\x1e");
  if (split != std::string_view::npos) {
    history_text = input.substr(split + 1);
    input = input.substr(0, split);
  }
  Document doc;
  import_text(doc, input);
  for (const Block& b : doc.blocks) {
    std::vector<Block> again = parse_import_text(encode_block(b));
    if (again.size() != 1 || !(again[0] == b)) {
      std::fprintf(stderr, "block does not read back: %s\n", encode_block(b).c_str());
      std::abort();
    }
    std::string json = marks_json(b.marks, 0, static_cast<std::uint32_t>(b.text.size()));
    if (json.empty() || json.front() != '[' || json.back() != ']') std::abort();
  }
  std::vector<std::int64_t> numbers;
  for (std::size_t i = 0; i < doc.blocks.size(); ++i) list_number(doc, i, numbers);

  NoteHtml html;
  write_note_html(doc, numbers, html);
  auto is_list = [&doc](std::size_t i) {
    BlockKind kind = doc.blocks[i].kind;
    return kind == BlockKind::BulletItem || kind == BlockKind::OrderedItem || kind == BlockKind::TaskItem;
  };
  std::size_t at = 0;
  std::size_t next = 0;
  for (std::size_t h = 0; h < html.holes.size(); h += 3) {
    std::size_t where = html.holes[h], from = html.holes[h + 1], to = html.holes[h + 2];
    bool ordered = where >= at && where <= html.length && from >= next && from < to && to <= doc.blocks.size();
    if (!ordered || (from > 0 && is_list(from) && is_list(from - 1)) ||
        (to < doc.blocks.size() && is_list(to - 1) && is_list(to))) {
      std::fprintf(stderr, "note HTML hole %zu out of place: at %zu, blocks %zu to %zu\n", h / 3, where, from, to);
      std::abort();
    }
    at = where;
    next = to;
  }

  History history;
  // A fuzzed body after a matching header and fingerprint reaches the step reader too.
  std::string with_header;
  if (!history_text.empty() && history_text.substr(0, kHistoryHeader.size()) != kHistoryHeader) {
    with_header = std::string(kHistoryHeader) + "\ndoc " + std::to_string(doc.blocks.size()) + " " +
                  std::to_string(document_fingerprint(doc)) + "\n" + std::string(history_text);
    history_text = with_header;
  }
  if (!history_text.empty() && import_history(doc, history, history_text)) {
    while (undo(doc, history)) {}
    while (redo(doc, history)) {}
    if (doc.blocks.empty()) std::abort();
  }
  // An exported history always reads back.
  replace_blocks(doc, history, 0, 1, parse_import_text(input.substr(0, 64)), 1);
  std::string exported = export_history(doc, history, 500, 200);
  History back;
  if (!import_history(doc, back, exported)) {
    std::fprintf(stderr, "exported history refused\n");
    std::abort();
  }
  return 0;
}
