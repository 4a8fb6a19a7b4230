#include "engine/note_html.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/utf8.h"

namespace tovrin::engine {

namespace {

enum MarkKindIndex { kBold, kItalic, kUnderline, kStrike, kCode, kLink, kColor, kHighlight, kFontSize, kFontFamily };

bool is_list(BlockKind kind) {
  return kind == BlockKind::BulletItem || kind == BlockKind::OrderedItem || kind == BlockKind::TaskItem;
}

int heading_level(BlockKind kind) {
  switch (kind) {
    case BlockKind::Heading1: return 1;
    case BlockKind::Heading2: return 2;
    case BlockKind::Heading3: return 3;
    case BlockKind::Heading4: return 4;
    case BlockKind::Heading5: return 5;
    case BlockKind::Heading6: return 6;
    default: return 0;
  }
}

bool high_surrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool low_surrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// True when a piece boundary at `p` would part a surrogate pair.
bool parts_pair(std::u16string_view text, std::uint32_t p) {
  return p > 0 && p < text.size() && high_surrogate(text[p - 1]) && low_surrogate(text[p]);
}

// Whether this writer writes the block as the page would: the page reads texts through a UTF-16
// decoder, which would give U+FFFD for a lone surrogate (or for a pair a mark boundary parts) and
// drop a byte order mark opening a text, so such blocks are left to it, as are mark values that
// are not ASCII.
bool ordinary(const Block& b) {
  if (!b.tags.empty()) return false;
  switch (b.kind) {
    case BlockKind::Paragraph:
    case BlockKind::BulletItem:
    case BlockKind::OrderedItem:
      if (!b.attr.empty()) return false;
      break;
    case BlockKind::TaskItem:
      if (!b.attr.empty() && b.attr != "1") return false;
      break;
    case BlockKind::Quote:
    case BlockKind::Divider: break;
    default:
      if (heading_level(b.kind) == 0) return false;
  }
  if (b.kind == BlockKind::Divider) return true;
  const std::u16string_view text = b.text;
  if (!text.empty() && text[0] == 0xFEFF) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (high_surrogate(text[i]) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
      ++i;
    } else if (high_surrogate(text[i]) || low_surrogate(text[i])) {
      return false;
    }
  }
  for (const Mark& m : b.marks) {
    if (m.kind == kLink || m.kind == kFontFamily) return false;
    if (m.kind == kColor || m.kind == kHighlight || m.kind == kFontSize) {
      for (char c : m.value) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
      }
    }
    if (parts_pair(text, m.start) || parts_pair(text, m.end)) return false;
  }
  return true;
}

// Writes through a pointer into room made ahead of each piece, growing the buffer only there.
class Writer {
 public:
  explicit Writer(NoteHtml& out) : buf_(out.html), p_(buf_.data()) {}

  // Room for `n` more bytes.
  void room(std::size_t n) {
    const std::size_t used = length();
    if (buf_.size() - used >= n) return;
    buf_.resize(std::max(buf_.size() * 2, used + n));
    p_ = buf_.data() + used;
  }
  std::size_t length() const { return static_cast<std::size_t>(p_ - buf_.data()); }

  void ascii(std::string_view s) {
    room(s.size());
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void number(std::int64_t n) {
    room(24);
    if (n < 0) {
      *p_++ = '-';
      n = -n;
    }
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (count > 0) *p_++ = digits[--count];
  }
  // Text content: "&", "<", ">" and the double quote as entities, a line feed as a soft break.
  // Lone surrogates never come here (see ordinary).
  void text(std::u16string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      // Room for the worst a stretch can take, a stretch at a time.
      const std::size_t end = std::min(s.size(), i + 1024);
      room((end - i) * kSoftBreak.size() + 4);
      for (; i < end; ++i) {
        const char16_t c = s[i];
        if (c < 0x80 && !kEscaped[c]) {
          *p_++ = static_cast<char>(c);
        } else {
          put(s, i);
        }
      }
    }
  }
  // Unit `i` of `s` (with the next, when they make a pair, leaving `i` at the second).
  void put(std::u16string_view s, std::size_t& i) {
    const char16_t c = s[i];
    if (c >= 0x80) {
      if (high_surrogate(c) && i + 1 < s.size()) {
        p_ = base::put_utf8(p_, 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
        ++i;
      } else {
        p_ = base::put_utf8(p_, c);
      }
      return;
    }
    switch (c) {
      case u'&': ascii("&amp;"); break;
      case u'<': ascii("&lt;"); break;
      case u'>': ascii("&gt;"); break;
      case u'"': ascii("&quot;"); break;
      case u'\n': ascii(kSoftBreak); break;
      default: *p_++ = static_cast<char>(c);
    }
  }
  // An attribute value of ASCII: as text, and the apostrophe too; no soft breaks.
  void attr_value(std::string_view s) {
    room(s.size() * 6);
    for (char c : s) {
      switch (c) {
        case '&': ascii("&amp;"); break;
        case '<': ascii("&lt;"); break;
        case '>': ascii("&gt;"); break;
        case '"': ascii("&quot;"); break;
        case '\'': ascii("&#39;"); break;
        default: *p_++ = c;
      }
    }
  }

  void common_attrs(const Block& b, std::string_view indent_name) {
    room(128);
    if (b.id > 0) {
      ascii(" data-pemro-block-id=\"");
      number(b.id);
      ascii("\"");
    }
    if (b.indent > 0) {
      ascii(" ");
      ascii(indent_name);
      ascii("=\"");
      number(b.indent);
      ascii("\"");
    }
    static constexpr std::array<std::string_view, 5> kAlign = {"", "left", "center", "right", "justify"};
    if (b.align >= 1 && b.align <= 4) {
      ascii(" style=\"text-align:");
      ascii(kAlign[b.align]);
      ascii("\"");
    }
    if (b.dir == 1) ascii(" dir=\"ltr\"");
    if (b.dir == 2) ascii(" dir=\"rtl\"");
  }

  // The inline content of a block: its text cut at every mark's ends, each piece inside the tags
  // of the first mark of each kind over it, in their fixed nesting.
  void content(const Block& b) {
    const std::u16string_view text = b.text;
    if (b.marks.empty()) {
      this->text(text);
      return;
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    points_.clear();
    for (const Mark& m : b.marks) {
      add_point(m.start, length);
      add_point(m.end, length);
    }
    std::uint32_t start = 0;
    for (std::size_t p = 0; p <= points_.size(); ++p) {
      const std::uint32_t end = p < points_.size() ? points_[p] : length;
      if (end == start) continue;
      std::array<const Mark*, kMarkKindCount> covering{};
      for (const Mark& m : b.marks) {
        if (m.start <= start && m.end >= end && m.kind < kMarkKindCount && !covering[m.kind]) covering[m.kind] = &m;
      }
      piece(text.substr(start, end - start), covering);
      start = end;
    }
  }

 private:
  // The ASCII characters text content does not hold as they are.
  static constexpr std::array<bool, 128> kEscaped = [] {
    std::array<bool, 128> escaped{};
    for (char c : {'&', '<', '>', '"', '\n'}) escaped[static_cast<unsigned char>(c)] = true;
    return escaped;
  }();
  static constexpr std::string_view kSoftBreak = "<br data-pemro-soft-break=\"true\">";

  void add_point(std::uint32_t p, std::uint32_t length) {
    if (p == 0 || p >= length) return;
    auto at = points_.end();
    while (at != points_.begin() && *(at - 1) > p) --at;
    points_.insert(at, p);
  }

  static int bold_weight(std::string_view v) {
    if (v.size() == 3 && v[0] >= '1' && v[0] <= '9' && v[1] == '0' && v[2] == '0') return (v[0] - '0') * 100;
    if (v == "normal") return 400;
    return 700;
  }

  void piece(std::u16string_view s, const std::array<const Mark*, kMarkKindCount>& covering) {
    // Every tag but the values of the style.
    room(256);
    bool style = false;
    for (int kind : {kColor, kHighlight, kFontSize}) {
      if (!covering[kind]) continue;
      room(32);
      ascii(style ? ";" : "<span style=\"");
      ascii(kind == kColor ? "color:" : kind == kHighlight ? "background-color:" : "font-size:");
      attr_value(covering[kind]->value);
      style = true;
    }
    room(128);
    if (style) ascii("\">");
    const Mark* bold = covering[kBold];
    int weight = 0;
    if (bold && bold->value.empty()) {
      ascii("<strong>");
    } else if (bold) {
      weight = bold_weight(bold->value);
      ascii(weight >= 600 ? "<strong style=\"font-weight:" : "<span style=\"font-weight:");
      number(weight);
      ascii("\">");
    }
    if (covering[kItalic]) ascii("<em>");
    if (covering[kUnderline]) ascii("<u>");
    if (covering[kStrike]) ascii("<s>");
    if (covering[kCode]) ascii("<code>");
    text(s);
    room(64);
    if (covering[kCode]) ascii("</code>");
    if (covering[kStrike]) ascii("</s>");
    if (covering[kUnderline]) ascii("</u>");
    if (covering[kItalic]) ascii("</em>");
    if (bold) ascii(weight == 0 || weight >= 600 ? "</strong>" : "</span>");
    if (style) ascii("</span>");
  }

  std::string& buf_;
  char* p_;
  std::vector<std::uint32_t> points_;
};

// The kinds of list: bullets, tasks, and numbers by the marker their indent gives.
enum class ListType { Bullet, Task, Decimal, Letters, Roman };

ListType list_type(const Block& b) {
  if (b.kind == BlockKind::TaskItem) return ListType::Task;
  if (b.kind == BlockKind::BulletItem) return ListType::Bullet;
  static constexpr std::array<ListType, 3> kCycle = {ListType::Decimal, ListType::Letters, ListType::Roman};
  return kCycle[b.indent % 3];
}

struct OpenList {
  int indent;
  ListType type;
  bool li_open;
};

bool numbered(ListType type) { return type != ListType::Bullet && type != ListType::Task; }

void close_list(Writer& w, std::vector<OpenList>& lists) {
  if (lists.back().li_open) w.ascii("</li>");
  w.ascii(numbered(lists.back().type) ? "</ol>" : "</ul>");
  lists.pop_back();
}

void close_lists(Writer& w, std::vector<OpenList>& lists) {
  while (!lists.empty()) close_list(w, lists);
}

// The opening tag of a list; a numbered one names the number of its first item when not 1.
void open_list(Writer& w, ListType type, std::int64_t first) {
  switch (type) {
    case ListType::Task: w.ascii("<ul data-type=\"taskList\">"); return;
    case ListType::Bullet: w.ascii("<ul>"); return;
    default: break;
  }
  w.ascii(type == ListType::Letters ? "<ol type=\"a\"" : type == ListType::Roman ? "<ol type=\"i\"" : "<ol");
  if (first > 1) {
    w.ascii(" start=\"");
    w.number(first);
    w.ascii("\"");
  }
  w.ascii(">");
}

// List item `i`: the lists its indent and type leave are closed and the one it starts is opened.
void write_list_item(Writer& w, const Document& doc, std::size_t i, std::vector<std::int64_t>& numbers,
                     std::vector<OpenList>& lists) {
  const Block& item = doc.blocks[i];
  const ListType type = list_type(item);
  while (!lists.empty() &&
         (lists.back().indent > item.indent || (lists.back().indent == item.indent && lists.back().type != type))) {
    close_list(w, lists);
  }
  if (lists.empty() || lists.back().indent < item.indent || lists.back().type != type) {
    open_list(w, type, numbered(type) ? list_number(doc, i, numbers) : 0);
    lists.push_back({item.indent, type, false});
  } else if (lists.back().li_open) {
    w.ascii("</li>");
    lists.back().li_open = false;
  }
  w.ascii("<li");
  w.common_attrs(item, "data-indent");
  if (type == ListType::Task) {
    w.ascii(item.attr == "1" ? " data-type=\"taskItem\" data-checked=\"true\"><p>"
                             : " data-type=\"taskItem\" data-checked=\"false\"><p>");
    if (item.text.empty()) w.ascii("<br>");
    w.content(item);
    w.ascii("</p>");
  } else {
    if (item.kind == BlockKind::OrderedItem && item.list_start > 0) {
      w.ascii(" data-pemro-list-start=\"");
      w.number(item.list_start);
      w.ascii("\"");
    }
    w.ascii(">");
    w.content(item);
  }
  lists.back().li_open = true;
}

// A block outside lists: a divider, a heading, a paragraph or a quote.
void write_block(Writer& w, const Block& b) {
  const int level = heading_level(b.kind);
  if (b.kind == BlockKind::Divider) {
    w.ascii("<hr");
    w.common_attrs(b, "data-pemro-indent");
    w.ascii(">");
  } else if (level > 0) {
    w.ascii("<h");
    w.number(level);
    w.common_attrs(b, "data-pemro-indent");
    if (b.attr == "folded") w.ascii(" data-pemro-folded=\"true\"");
    w.ascii(">");
    w.content(b);
    w.ascii("</h");
    w.number(level);
    w.ascii(">");
  } else {
    const bool quote = b.kind == BlockKind::Quote;
    w.ascii(quote ? "<blockquote><p" : "<p");
    w.common_attrs(b, "data-pemro-indent");
    w.ascii(">");
    if (b.text.empty()) w.ascii("<br>");
    w.content(b);
    w.ascii(quote ? "</p></blockquote>" : "</p>");
  }
}

// Leaves blocks [from, to) to the page at byte `at` of the HTML; a hole that continues the last
// one at the same place extends it.
void add_hole(NoteHtml& out, std::size_t at, std::size_t from, std::size_t to) {
  auto& holes = out.holes;
  const auto offset = static_cast<std::uint32_t>(at);
  if (!holes.empty() && holes[holes.size() - 3] == offset && holes.back() == from) {
    holes.back() = static_cast<std::uint32_t>(to);
    return;
  }
  holes.insert(holes.end(), {offset, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to)});
}

}  // namespace

void write_note_html(const Document& doc, std::vector<std::int64_t>& numbers, NoteHtml& out) {
  out.holes.clear();
  const auto& blocks = doc.blocks;
  // Room for most notes at once: their texts and the tags of each block.
  std::size_t room = 0;
  for (const Block& b : blocks) room += b.text.size() + 64;
  if (out.html.size() < room) out.html.resize(room);
  Writer w(out);
  std::vector<OpenList> lists;
  std::size_t i = 0;
  while (i < blocks.size()) {
    if (is_list(blocks[i].kind)) {
      // A run of list items is written whole here or left whole to the page.
      std::size_t end = i;
      while (end < blocks.size() && is_list(blocks[end].kind)) ++end;
      if (std::all_of(blocks.begin() + i, blocks.begin() + end, ordinary)) {
        for (; i < end; ++i) write_list_item(w, doc, i, numbers, lists);
      } else {
        add_hole(out, w.length(), i, end);
      }
      i = end;
      continue;
    }
    close_lists(w, lists);
    if (ordinary(blocks[i])) write_block(w, blocks[i]);
    else add_hole(out, w.length(), i, i + 1);
    ++i;
  }
  close_lists(w, lists);
  out.length = w.length();
}

}  // namespace tovrin::engine
