// The engine's C interface for the WebAssembly module: documents are small integer handles,
// text comes in as UTF-8 through the input buffer and goes out as UTF-16 through the output
// buffer (pointer returned, length from out_len).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/block_document.h"
#include "engine/history.h"
#include "engine/note_html.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

using namespace tovrin::engine;

struct Session {
  Document doc;
  History history;
  std::vector<std::int64_t> numbers;  // list numbers, kept up to date after each change
  BlockFingerprints fingerprints;     // for the history's text, following each change
};

std::vector<std::unique_ptr<Session>> sessions;
std::string input;
std::u16string output;

Session* session(int h) {
  if (h < 0 || static_cast<std::size_t>(h) >= sessions.size()) return nullptr;
  return sessions[static_cast<std::size_t>(h)].get();
}

const Block* block(int h, int i) {
  Session* s = session(h);
  if (!s || i < 0 || static_cast<std::size_t>(i) >= s->doc.blocks.size()) return nullptr;
  return &s->doc.blocks[static_cast<std::size_t>(i)];
}

const Cell* cell(int h, int i, int c) {
  const Block* b = block(h, i);
  if (!b || !b->table || c < 0 || static_cast<std::size_t>(c) >= b->table->cells.size()) return nullptr;
  return &b->table->cells[static_cast<std::size_t>(c)];
}

const Line* cell_line(int h, int i, int c, int l) {
  const Cell* cl = cell(h, i, c);
  if (!cl || l < 0 || static_cast<std::size_t>(l) >= cl->lines.size()) return nullptr;
  return &cl->lines[static_cast<std::size_t>(l)];
}

const char16_t* out16(std::u16string_view s) {
  output.assign(s);
  return output.data();
}

const char16_t* out8(std::string_view s) {
  output = utf8_to_utf16(s);
  return output.data();
}

// Renumbers the lists the last change reached.
void changed(Session& s) {
  const Change& c = s.history.last;
  renumber_after(s.doc, s.numbers, c.from, c.removed, c.inserted);
}

// Whether `blocks` in place of `count` blocks at `from` leave every list number as it was (typing).
bool numbers_kept(const Session& s, std::uint32_t from, std::uint32_t count, const std::vector<Block>& blocks) {
  if (count != blocks.size() || from + std::size_t{count} > s.doc.blocks.size()) return false;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!numbers_alike(s.doc.blocks[from + i], blocks[i])) return false;
  }
  return true;
}

}  // namespace

EXPORT(engine_input) char* engine_input(int size) {
  input.resize(static_cast<std::size_t>(size < 0 ? 0 : size));
  return input.data();
}
EXPORT(out_len) int out_len() { return static_cast<int>(output.size()); }

EXPORT(doc_new) int doc_new() {
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    if (!sessions[i]) {
      sessions[i] = std::make_unique<Session>();
      sessions[i]->doc.blocks.emplace_back();
      return static_cast<int>(i);
    }
  }
  sessions.push_back(std::make_unique<Session>());
  sessions.back()->doc.blocks.emplace_back();
  return static_cast<int>(sessions.size() - 1);
}
EXPORT(doc_free) void doc_free(int h) {
  if (session(h)) sessions[static_cast<std::size_t>(h)].reset();
}
EXPORT(import_text) void import_text_(int h) {
  Session* s = session(h);
  if (!s) return;
  import_text(s->doc, input);
  clear_history(s->history);
  s->numbers.clear();
  s->fingerprints.reset();
}

EXPORT(block_count) int block_count(int h) {
  Session* s = session(h);
  return s ? static_cast<int>(s->doc.blocks.size()) : 0;
}
EXPORT(block_kind) int block_kind(int h, int i) {
  auto* b = block(h, i);
  return b ? static_cast<int>(b->kind) : 0;
}
EXPORT(block_indent) int block_indent(int h, int i) {
  auto* b = block(h, i);
  return b ? b->indent : 0;
}
EXPORT(block_align) int block_align(int h, int i) {
  auto* b = block(h, i);
  return b ? b->align : 0;
}
EXPORT(block_dir) int block_dir(int h, int i) {
  auto* b = block(h, i);
  return b ? b->dir : 0;
}
// Ids go up to 4294967294: read the result as unsigned.
EXPORT(block_id) std::uint32_t block_id(int h, int i) {
  auto* b = block(h, i);
  return b ? b->id : 0;
}
EXPORT(block_list_start) int block_list_start(int h, int i) {
  auto* b = block(h, i);
  return b ? b->list_start : 0;
}
EXPORT(block_text) const char16_t* block_text(int h, int i) {
  auto* b = block(h, i);
  return out16(b ? b->text : u"");
}
// A table keeps its settings as its attr.
EXPORT(block_attr) const char16_t* block_attr(int h, int i) {
  auto* b = block(h, i);
  return out8(!b ? "" : b->table ? b->table->settings : b->attr);
}
EXPORT(block_tags) const char16_t* block_tags(int h, int i) {
  auto* b = block(h, i);
  return out8(b ? b->tags : "");
}
EXPORT(block_mark_count) int block_mark_count(int h, int i) {
  auto* b = block(h, i);
  return b ? static_cast<int>(b->marks.size()) : 0;
}
EXPORT(block_marks_json) const char16_t* block_marks_json(int h, int i, int start, int end) {
  auto* b = block(h, i);
  if (!b) return out8("[]");
  return out8(marks_json(b->marks, static_cast<std::uint32_t>(start < 0 ? 0 : start),
                         static_cast<std::uint32_t>(end < 0 ? 0 : end)));
}
EXPORT(block_encoded) const char16_t* block_encoded(int h, int i) {
  auto* b = block(h, i);
  return out8(b ? encode_block(*b) : "");
}
EXPORT(list_number) double list_number_(int h, int i) {
  Session* s = session(h);
  if (!s || i < 0) return 0;
  return static_cast<double>(list_number(s->doc, static_cast<std::size_t>(i), s->numbers));
}

// Every top-level block in one read, for writing the whole note: `blocks_read` leaves each
// block's text, attr, tags and its marks' values one after another as UTF-8 (length from
// blocks_read_len); `blocks_fields` then points at kBlockFields numbers a block and
// `blocks_marks` at kMarkFields numbers a mark, every block's marks in turn, the texts' lengths
// counted in UTF-16 units.
namespace {
enum BlockField {
  kKind,
  kIndent,
  kAlign,
  kDir,
  kId,
  kListStart,
  kListNumber,
  kTextLen,
  kAttrLen,
  kTagsLen,
  kMarkCount
};
constexpr int kBlockFields = 11;
enum MarkField { kMarkKind, kMarkStart, kMarkEnd, kMarkValueLen };
constexpr int kMarkFields = 4;
// The texts are written through a pointer into room made once a read (three bytes a UTF-16 unit
// at most), never filled beforehand nor moved while written.
std::unique_ptr<char[]> blocks_text;
std::size_t blocks_text_room = 0;
std::size_t blocks_text_len = 0;
std::vector<double> fields;
std::vector<double> mark_fields;

// The UTF-16 length of UTF-8 text (exact for valid UTF-8; the page checks for replacements).
double utf16_length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  return static_cast<double>(n);
}
}  // namespace

EXPORT(blocks_read) const char* blocks_read(int h) {
  Session* s = session(h);
  blocks_text_len = 0;
  fields.clear();
  mark_fields.clear();
  if (!s) return blocks_text.get();
  fields.resize(s->doc.blocks.size() * kBlockFields);
  std::size_t room = 0;
  std::size_t marks = 0;
  for (const Block& b : s->doc.blocks) {
    room += b.text.size() * 3 + (b.table ? b.table->settings : b.attr).size() + b.tags.size();
    for (const Mark& m : b.marks) room += m.value.size();
    marks += b.marks.size();
  }
  if (room > blocks_text_room) {
    blocks_text.reset(new char[room]);
    blocks_text_room = room;
  }
  mark_fields.reserve(marks * kMarkFields);
  double* f = fields.data();
  char* p = blocks_text.get();
  auto piece = [&p](std::string_view text) {
    std::copy(text.begin(), text.end(), p);
    p += text.size();
    return utf16_length(text);
  };
  for (std::size_t i = 0; i < s->doc.blocks.size(); ++i, f += kBlockFields) {
    const Block& b = s->doc.blocks[i];
    f[kKind] = static_cast<double>(b.kind);
    f[kIndent] = b.indent;
    f[kAlign] = b.align;
    f[kDir] = b.dir;
    f[kId] = b.id;
    f[kListStart] = b.list_start;
    f[kListNumber] = static_cast<double>(list_number(s->doc, i, s->numbers));
    // A lone surrogate becomes U+FFFD, which sends the page back to the block's own accessors.
    p = put_utf16_as_utf8(p, b.text);
    f[kTextLen] = static_cast<double>(b.text.size());
    f[kAttrLen] = piece(b.table ? b.table->settings : b.attr);
    f[kTagsLen] = piece(b.tags);
    // The same marks as the block's marks JSON: none that ends where it starts.
    double count = 0;
    for (const Mark& m : b.marks) {
      std::uint32_t end = std::min<std::uint32_t>(m.end, 0x7fffffff);
      if (end <= m.start) continue;
      mark_fields.push_back(m.kind);
      mark_fields.push_back(m.start);
      mark_fields.push_back(end);
      mark_fields.push_back(piece(m.value));
      ++count;
    }
    f[kMarkCount] = count;
  }
  blocks_text_len = static_cast<std::size_t>(p - blocks_text.get());
  return blocks_text.get();
}
EXPORT(blocks_read_len) int blocks_read_len() { return static_cast<int>(blocks_text_len); }
EXPORT(blocks_fields) const double* blocks_fields() { return fields.data(); }
EXPORT(blocks_marks) const double* blocks_marks() { return mark_fields.data(); }
EXPORT(blocks_marks_len) int blocks_marks_len() { return static_cast<int>(mark_fields.size()); }

// The note HTML of the ordinary blocks in one pass, with holes where the page writes the rest
// (see note_html.h): `write_html` answers the HTML as UTF-8 (length from write_html_len) and
// `write_html_holes` three numbers a hole (count of numbers from write_html_holes_len).
namespace {
NoteHtml note_html;
}  // namespace

EXPORT(write_html) const char* write_html(int h) {
  Session* s = session(h);
  note_html.length = 0;
  note_html.holes.clear();
  if (s) write_note_html(s->doc, s->numbers, note_html);
  return note_html.html.data();
}
EXPORT(write_html_len) int write_html_len() { return static_cast<int>(note_html.length); }
EXPORT(write_html_holes) const std::uint32_t* write_html_holes() { return note_html.holes.data(); }
EXPORT(write_html_holes_len) int write_html_holes_len() { return static_cast<int>(note_html.holes.size()); }

EXPORT(table_rows) int table_rows(int h, int i) {
  auto* b = block(h, i);
  return b && b->table ? static_cast<int>(b->table->rows) : 0;
}
EXPORT(table_cols) int table_cols(int h, int i) {
  auto* b = block(h, i);
  return b && b->table ? static_cast<int>(b->table->cols) : 0;
}
EXPORT(table_cell_attr) const char16_t* table_cell_attr(int h, int i, int c) {
  auto* x = cell(h, i, c);
  return out8(x ? x->attr : "");
}
EXPORT(table_cell_line_count) int table_cell_line_count(int h, int i, int c) {
  auto* x = cell(h, i, c);
  return x ? static_cast<int>(x->lines.size()) : 0;
}
EXPORT(table_cell_line_kind) int table_cell_line_kind(int h, int i, int c, int l) {
  auto* x = cell_line(h, i, c, l);
  return x ? static_cast<int>(x->kind) : 0;
}
EXPORT(table_cell_line_indent) int table_cell_line_indent(int h, int i, int c, int l) {
  auto* x = cell_line(h, i, c, l);
  return x ? x->indent : 0;
}
EXPORT(table_cell_line_dir) int table_cell_line_dir(int h, int i, int c, int l) {
  auto* x = cell_line(h, i, c, l);
  return x ? x->dir : 0;
}
EXPORT(table_cell_line_attr) const char16_t* table_cell_line_attr(int h, int i, int c, int l) {
  auto* x = cell_line(h, i, c, l);
  return out8(x ? x->attr : "");
}
EXPORT(table_cell_line_text) const char16_t* table_cell_line_text(int h, int i, int c, int l) {
  auto* x = cell_line(h, i, c, l);
  return out16(x ? x->text : u"");
}
EXPORT(table_cell_line_tags) const char16_t* table_cell_line_tags(int h, int i, int c, int l) {
  auto* x = cell_line(h, i, c, l);
  return out8(x ? x->tags : "");
}
EXPORT(table_cell_line_marks_json) const char16_t* table_cell_line_marks_json(int h, int i, int c, int l) {
  auto* x = cell_line(h, i, c, l);
  return out8(x ? marks_json(x->marks, 0, static_cast<std::uint32_t>(x->text.size())) : "[]");
}

// Replaces `count` blocks at `from` by the blocks of the import text in the input buffer (none
// when `has_blocks` is 0). `group` joins consecutive typing into one undo step.
EXPORT(replace_blocks) int replace_blocks_(int h, int from, int count, int has_blocks, int group) {
  Session* s = session(h);
  if (!s || from < 0 || count < 0) return 0;
  std::vector<Block> blocks;
  if (has_blocks) blocks = parse_import_text(input);
  const bool kept = numbers_kept(*s, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(count), blocks);
  bool ok = replace_blocks(s->doc, s->history, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(count),
                           std::move(blocks), static_cast<std::uint32_t>(group));
  if (ok) s->fingerprints.changed(s->history.last);
  if (ok && !kept) changed(*s);
  return ok ? 1 : 0;
}
EXPORT(undo) int undo_(int h) {
  Session* s = session(h);
  bool ok = s && undo(s->doc, s->history);
  if (ok) s->fingerprints.changed(s->history.last);
  if (ok) changed(*s);
  return ok;
}
EXPORT(redo) int redo_(int h) {
  Session* s = session(h);
  bool ok = s && redo(s->doc, s->history);
  if (ok) s->fingerprints.changed(s->history.last);
  if (ok) changed(*s);
  return ok;
}
EXPORT(can_undo) int can_undo(int h) {
  Session* s = session(h);
  return s && !s->history.undo.empty();
}
EXPORT(can_redo) int can_redo(int h) {
  Session* s = session(h);
  return s && !s->history.redo.empty();
}
EXPORT(change_from) int change_from(int h) {
  Session* s = session(h);
  return s ? static_cast<int>(s->history.last.from) : 0;
}
EXPORT(change_removed) int change_removed(int h) {
  Session* s = session(h);
  return s ? static_cast<int>(s->history.last.removed) : 0;
}
EXPORT(change_inserted) int change_inserted(int h) {
  Session* s = session(h);
  return s ? static_cast<int>(s->history.last.inserted) : 0;
}
// Ends the current typing group, so the next edit starts a step of its own.
EXPORT(break_group) void break_group(int h) {
  if (Session* s = session(h)) s->history.may_coalesce = false;
}
EXPORT(history_clear) void history_clear(int h) {
  if (Session* s = session(h)) clear_history(s->history);
}
EXPORT(history_export) const char16_t* history_export(int h, int max_undo, int max_redo) {
  Session* s = session(h);
  if (!s) return out8("");
  return out8(export_history(s->doc, s->history, static_cast<std::size_t>(max_undo < 0 ? 0 : max_undo),
                             static_cast<std::size_t>(max_redo < 0 ? 0 : max_redo), s->fingerprints));
}
EXPORT(history_import) int history_import(int h) {
  Session* s = session(h);
  return s && import_history(s->doc, s->history, input, s->fingerprints);
}
