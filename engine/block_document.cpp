#include "engine/block_document.h"

#include <algorithm>
#include <utility>

#include "base/json_text.h"
#include "base/utf8.h"

namespace tovrin::engine {

namespace {

// Splits at `sep`, keeping empty pieces.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  for (;;) {
    std::size_t at = s.find(sep, begin);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(begin));
      return parts;
    }
    parts.push_back(s.substr(begin, at - begin));
    begin = at + 1;
  }
}

// A decimal whole number; anything unreadable gives `fallback`. Values are saturated.
std::int64_t read_int(std::string_view s, std::int64_t fallback) {
  if (s.empty()) return fallback;
  bool negative = false;
  std::size_t i = 0;
  if (s[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i == s.size()) return fallback;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return fallback;
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex of UTF-8 bytes back to the bytes; a stray digit or an odd count ends the value there.
std::string from_hex(std::string_view s) {
  std::string out;
  out.reserve(s.size() / 2);
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    int hi = hex_digit(s[i]);
    int lo = hex_digit(s[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

void append_hex(std::string& out, std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
}

std::string to_hex(std::string_view bytes) {
  std::string out;
  append_hex(out, bytes);
  return out;
}

std::uint8_t clamp_u8(std::int64_t v, std::int64_t hi) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, hi));
}

BlockKind read_kind(std::string_view s) {
  std::int64_t v = read_int(s, 0);
  if (v < 0 || v >= kBlockKindCount) return BlockKind::Paragraph;
  return static_cast<BlockKind>(v);
}

// Text escapes: "\\" is a backslash and "\n" a line feed; any other escape keeps its character.
std::string unescape_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      out.push_back(s[i] == 'n' ? '\n' : s[i]);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

void append_escaped(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
}

std::vector<Mark> read_marks(std::string_view s, std::size_t text_length) {
  std::vector<Mark> marks;
  if (s.empty()) return marks;
  for (std::string_view entry : split(s, ',')) {
    auto f = split(entry, ':');
    if (f.size() < 3) continue;
    std::int64_t kind = read_int(f[0], -1);
    std::int64_t start = read_int(f[1], -1);
    std::int64_t end = read_int(f[2], -1);
    if (kind < 0 || kind >= kMarkKindCount || start < 0) continue;
    end = std::min<std::int64_t>(end, static_cast<std::int64_t>(text_length));
    if (end <= start) continue;
    Mark m;
    m.kind = static_cast<std::uint8_t>(kind);
    m.start = static_cast<std::uint32_t>(start);
    m.end = static_cast<std::uint32_t>(end);
    if (f.size() > 3) m.value = from_hex(f[3]);
    marks.push_back(std::move(m));
  }
  return marks;
}

void append_marks(std::string& out, const std::vector<Mark>& marks) {
  bool first = true;
  for (const Mark& m : marks) {
    if (!first) out.push_back(',');
    first = false;
    out += std::to_string(m.kind);
    out.push_back(':');
    out += std::to_string(m.start);
    out.push_back(':');
    out += std::to_string(m.end);
    out.push_back(':');
    append_hex(out, m.value);
  }
}

// The head fields shared by block lines and cell lines; `attr` is read by the caller because a
// table keeps its grid there.
void read_head(const std::vector<std::string_view>& f, Line& line) {
  auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view{}; };
  line.kind = read_kind(field(0));
  line.indent = clamp_u8(read_int(field(1), 0), kMaxIndent);
  std::int64_t align = read_int(field(2), 0);
  line.align = align >= 0 && align <= 4 ? static_cast<std::uint8_t>(align) : 0;
  std::int64_t dir = read_int(field(4), 0);
  line.dir = dir >= 0 && dir <= 2 ? static_cast<std::uint8_t>(dir) : 0;
  std::int64_t id = read_int(field(5), 0);
  line.id = id > 0 && id <= kMaxBlockId ? static_cast<std::uint32_t>(id) : 0;
  std::int64_t start = read_int(field(6), 0);
  line.list_start = start > 0 && start < (std::int64_t{1} << 31) ? static_cast<std::int32_t>(start) : 0;
  line.tags = from_hex(field(7));
}

void append_head(std::string& out, const Line& line, std::string_view attr_field) {
  out += std::to_string(static_cast<int>(line.kind));
  out.push_back(':');
  out += std::to_string(line.indent);
  out.push_back(':');
  out += std::to_string(line.align);
  out.push_back(':');
  out += attr_field;
  out.push_back(':');
  out += std::to_string(line.dir);
  out.push_back(':');
  out += std::to_string(line.id);
  out.push_back(':');
  out += std::to_string(line.list_start);
  out.push_back(':');
  append_hex(out, line.tags);
}

// A cell line: head "#" text in hex "#" marks.
Line read_cell_line(std::string_view s) {
  Line line;
  auto parts = split(s, '#');
  auto f = split(parts[0], ':');
  read_head(f, line);
  if (line.kind == BlockKind::Table || line.kind == BlockKind::Tasks) line.kind = BlockKind::Paragraph;
  if (f.size() > 3) line.attr = from_hex(f[3]);
  if (parts.size() > 1) line.text = utf8_to_utf16(from_hex(parts[1]));
  if (parts.size() > 2) line.marks = read_marks(parts[2], line.text.size());
  return line;
}

// Guards against a grid that would take more memory than any note could describe.
constexpr std::uint64_t kMaxCells = 1u << 16;
constexpr std::uint64_t kMaxPaddedCells = 256;

std::shared_ptr<const Table> read_table(std::string_view field) {
  auto table = std::make_shared<Table>();
  std::string body = from_hex(field);
  auto parts = split(body, '*');
  std::int64_t rows = !parts.empty() ? read_int(parts[0], 1) : 1;
  std::int64_t cols = parts.size() > 1 ? read_int(parts[1], 1) : 1;
  std::vector<std::string_view> cells;
  if (parts.size() > 3 && !parts[3].empty()) cells = split(parts[3], '|');
  // A grid may be padded with empty cells, but not far beyond the cells the text gives.
  const std::uint64_t limit =
      std::min<std::uint64_t>(kMaxCells, std::max<std::uint64_t>(cells.size(), kMaxPaddedCells));
  rows = std::clamp<std::int64_t>(rows, 1, kMaxCells);
  cols = std::clamp<std::int64_t>(cols, 1, kMaxCells);
  if (static_cast<std::uint64_t>(rows * cols) > limit) {
    rows = 1;
    cols = 1;
  }
  table->rows = static_cast<std::uint32_t>(rows);
  table->cols = static_cast<std::uint32_t>(cols);
  if (parts.size() > 2) table->settings = from_hex(parts[2]);
  table->cells.resize(static_cast<std::size_t>(rows * cols));
  for (std::size_t i = 0; i < table->cells.size() && i < cells.size(); ++i) {
    std::string_view cell = cells[i];
    if (cell.substr(0, 3) == "v3:") cell.remove_prefix(3);
    auto f = split(cell, '~');
    Cell& c = table->cells[i];
    c.attr = from_hex(f[0]);
    std::int64_t count = f.size() > 1 ? read_int(f[1], 0) : 0;
    for (std::size_t l = 2; l < f.size() && static_cast<std::int64_t>(l - 2) < count; ++l) {
      c.lines.push_back(read_cell_line(f[l]));
    }
  }
  for (Cell& c : table->cells) {
    if (c.lines.empty()) c.lines.emplace_back();
  }
  return table;
}

std::string encode_table(const Table& t) {
  std::string body = std::to_string(t.rows) + "*" + std::to_string(t.cols) + "*" + to_hex(t.settings) + "*";
  for (std::size_t i = 0; i < t.cells.size(); ++i) {
    if (i) body.push_back('|');
    const Cell& c = t.cells[i];
    body += "v3:";
    append_hex(body, c.attr);
    body += "~" + std::to_string(c.lines.size());
    for (const Line& line : c.lines) {
      body.push_back('~');
      append_head(body, line, to_hex(line.attr));
      body.push_back('#');
      append_hex(body, utf16_to_utf8(line.text));
      body.push_back('#');
      append_marks(body, line.marks);
    }
  }
  return to_hex(body);
}

Block read_block(std::string_view line_text) {
  Block block;
  std::size_t tab1 = line_text.find('\t');
  std::string_view head = line_text.substr(0, tab1);
  std::string_view marks, text;
  if (tab1 != std::string_view::npos) {
    std::size_t tab2 = line_text.find('\t', tab1 + 1);
    marks = line_text.substr(tab1 + 1, tab2 == std::string_view::npos ? std::string_view::npos : tab2 - tab1 - 1);
    if (tab2 != std::string_view::npos) text = line_text.substr(tab2 + 1);
  }
  auto f = split(head, ':');
  read_head(f, block);
  std::string_view attr = f.size() > 3 ? f[3] : std::string_view{};
  if (block.kind == BlockKind::Table) {
    block.table = read_table(attr);
  } else {
    block.attr = from_hex(attr);
  }
  block.text = utf8_to_utf16(unescape_text(text));
  block.marks = read_marks(marks, block.text.size());
  return block;
}

}  // namespace

// Bytes that are not UTF-8 read as the page's TextDecoder reads them (see base::read_utf8), so a
// text read here always writes back as the same text.
std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  std::size_t i = 0;
  while (i < size) {
    if (bytes[i] < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    char32_t cp = base::read_utf8(bytes, size, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  append_utf16_as_utf8(out, s);
  return out;
}

void append_utf16_as_utf8(std::string& out, std::u16string_view s) {
  // Written through a pointer into room for three bytes a unit (the most one takes), then cut.
  const std::size_t at = out.size();
  out.resize(at + s.size() * 3);
  char* end = put_utf16_as_utf8(out.data() + at, s);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* put_utf16_as_utf8(char* p, std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = s[i];
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    p = base::put_utf8(p, cp);  // a lone surrogate has no UTF-8 form: it becomes U+FFFD
  }
  return p;
}

std::vector<Block> parse_import_text(std::string_view text) {
  std::vector<Block> blocks;
  if (!text.empty()) {
    for (std::string_view line : split(text, '\n')) blocks.push_back(read_block(line));
  }
  if (blocks.empty()) blocks.emplace_back();
  return blocks;
}

std::string encode_block(const Block& block) {
  std::string out;
  std::string attr = block.kind == BlockKind::Table && block.table ? encode_table(*block.table) : to_hex(block.attr);
  append_head(out, block, attr);
  out.push_back('\t');
  append_marks(out, block.marks);
  out.push_back('\t');
  append_escaped(out, utf16_to_utf8(block.text));
  return out;
}

void import_text(Document& doc, std::string_view text) { doc.blocks = parse_import_text(text); }

void BlockList::push_back(Block block) {
  move_gap(size());
  widen_gap(1);
  store_[gap_start_++] = std::move(block);
}

std::vector<Block> BlockList::replace(std::size_t from, std::size_t count, std::vector<Block> blocks) {
  std::vector<Block> removed;
  removed.reserve(count);
  const std::size_t same = std::min(count, blocks.size());
  // As many in as out (typing) swaps them in place; the rest goes at the gap, brought to them.
  for (std::size_t i = 0; i < same; ++i) {
    removed.push_back(std::move(store_[at(from + i)]));
    store_[at(from + i)] = std::move(blocks[i]);
  }
  if (count == blocks.size()) return removed;
  move_gap(from + same);
  if (count > same) {
    for (std::size_t i = same; i < count; ++i) removed.push_back(std::exchange(store_[gap_end_++], Block{}));
    return removed;
  }
  widen_gap(blocks.size() - same);
  for (std::size_t i = same; i < blocks.size(); ++i) store_[gap_start_++] = std::move(blocks[i]);
  return removed;
}

void BlockList::move_gap(std::size_t to) {
  if (gap_start_ == gap_end_) {
    // No gap: nothing to move (a block moved onto itself would be lost).
    gap_start_ = gap_end_ = to;
  } else if (to < gap_start_) {
    gap_end_ -= gap_start_ - to;
    std::move_backward(store_.begin() + static_cast<std::ptrdiff_t>(to),
                       store_.begin() + static_cast<std::ptrdiff_t>(gap_start_),
                       store_.begin() + static_cast<std::ptrdiff_t>(gap_end_ + (gap_start_ - to)));
    gap_start_ = to;
  } else if (to > gap_start_) {
    std::move(store_.begin() + static_cast<std::ptrdiff_t>(gap_end_),
              store_.begin() + static_cast<std::ptrdiff_t>(gap_end_ + (to - gap_start_)),
              store_.begin() + static_cast<std::ptrdiff_t>(gap_start_));
    gap_end_ += to - gap_start_;
    gap_start_ = to;
  }
}

void BlockList::widen_gap(std::size_t needed) {
  if (gap_end_ - gap_start_ >= needed) return;
  // Grown by half or more, so that blocks put in one at a time move each block a bounded number of times.
  const std::size_t wider = std::max({needed, store_.size() / 2, std::size_t{64}});
  store_.insert(store_.begin() + static_cast<std::ptrdiff_t>(gap_end_), wider, Block{});
  gap_end_ += wider;
}

std::string marks_json(const std::vector<Mark>& marks, std::uint32_t start, std::uint32_t end) {
  std::string out = "[";
  bool first = true;
  for (const Mark& m : marks) {
    std::uint32_t s = std::max(m.start, start);
    std::uint32_t e = std::min(m.end, end);
    if (e <= s) continue;
    if (!first) out.push_back(',');
    first = false;
    out += "{\"k\":";
    out += std::to_string(m.kind);
    out += ",\"s\":";
    out += std::to_string(s);
    out += ",\"e\":";
    out += std::to_string(e);
    out += ",\"v\":";
    base::append_quoted(out, m.value);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

namespace {

// The numbers of one pass over the blocks: for each indent, the number of the last ordered item
// still in its run.
struct ListRuns {
  std::int64_t last[kMaxIndent + 1] = {};

  // The number `b` shows (0 for anything but an ordered item), the runs moved past it.
  std::int64_t number(const Block& b) {
    if (b.kind == BlockKind::Paragraph && b.text.empty()) return 0;  // passed over
    const int d = b.indent;
    // Anything at a shallower indent ends the runs below it; anything at this indent that is not
    // an ordered item ends this indent's run.
    for (int deeper = d + 1; deeper <= kMaxIndent; ++deeper) last[deeper] = 0;
    if (b.kind != BlockKind::OrderedItem) {
      last[d] = 0;
      return 0;
    }
    last[d] = b.list_start > 0 ? b.list_start : last[d] + 1;
    return last[d];
  }
};

// Whether the runs after `b` are the same whatever came before it: it ends every run, or starts
// the outermost one afresh.
bool ends_runs(const Block& b) {
  if (b.indent != 0 || (b.kind == BlockKind::Paragraph && b.text.empty())) return false;
  return b.kind != BlockKind::OrderedItem || b.list_start > 0;
}

}  // namespace

std::int64_t list_number(const Document& doc, std::size_t index, std::vector<std::int64_t>& numbers) {
  const auto& blocks = doc.blocks;
  if (index >= blocks.size() || blocks[index].kind != BlockKind::OrderedItem) return 0;
  if (numbers.size() != blocks.size()) {
    numbers.assign(blocks.size(), 0);
    ListRuns runs;
    for (std::size_t i = 0; i < blocks.size(); ++i) numbers[i] = runs.number(blocks[i]);
  }
  return numbers[index];
}

void renumber_after(const Document& doc, std::vector<std::int64_t>& numbers, std::size_t from, std::size_t removed,
                    std::size_t inserted) {
  const auto& blocks = doc.blocks;
  // Not built yet, or not for the document before this change: built whole at its next use.
  if (numbers.empty() || numbers.size() + inserted != blocks.size() + removed || from + inserted > blocks.size()) {
    numbers.clear();
    return;
  }
  const auto at = numbers.begin() + static_cast<std::ptrdiff_t>(from);
  if (removed > inserted) {
    numbers.erase(at, at + static_cast<std::ptrdiff_t>(removed - inserted));
  } else {
    numbers.insert(at, inserted - removed, 0);
  }
  std::size_t start = std::min(from, blocks.size());
  while (start > 0 && !ends_runs(blocks[start - 1])) --start;
  if (start > 0) --start;  // the block that ends the runs, read from no runs at all
  ListRuns runs;
  for (std::size_t i = start; i < blocks.size(); ++i) {
    numbers[i] = runs.number(blocks[i]);
    if (i >= from + inserted && ends_runs(blocks[i])) break;
  }
}

bool numbers_alike(const Line& a, const Line& b) {
  const bool a_passed = a.kind == BlockKind::Paragraph && a.text.empty();
  const bool b_passed = b.kind == BlockKind::Paragraph && b.text.empty();
  return a_passed == b_passed && a.kind == b.kind && a.indent == b.indent && a.list_start == b.list_start;
}

}  // namespace tovrin::engine
