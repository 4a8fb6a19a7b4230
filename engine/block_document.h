// The block document of a note: the model of record behind the editor. Blocks carry ids, kinds,
// indent, alignment, direction, a kind-specific attr, UTF-16 text with marks, tags, a list start
// and, for tables, a grid of cells made of lines. The front-end reads it through the accessors
// and loads it through import_text.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tovrin::engine {

enum class BlockKind : std::uint8_t {
#define TOVRIN_BLOCK_KIND(name, value) name = value,
#include "engine/block_kinds.def"
#undef TOVRIN_BLOCK_KIND
};
// One "+1" a row of the table.
inline constexpr int kBlockKindCount = 0
#define TOVRIN_BLOCK_KIND(name, value) +1
#include "engine/block_kinds.def"
#undef TOVRIN_BLOCK_KIND
    ;
inline constexpr int kMaxIndent = 8;
inline constexpr std::uint32_t kMaxBlockId = 4294967294u;

struct Mark {
  std::uint8_t kind = 0;  // 0 bold … 9 fontFamily
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive, > start
  std::string value;      // UTF-8
  bool operator==(const Mark&) const = default;
};
inline constexpr int kMarkKindCount = 10;

// A block without a table: what a table cell is made of.
struct Line {
  std::uint32_t id = 0;
  BlockKind kind = BlockKind::Paragraph;
  std::uint8_t indent = 0;
  std::uint8_t align = 0;  // 0 none, 1 left, 2 center, 3 right, 4 justify
  std::uint8_t dir = 0;    // 0 document, 1 ltr, 2 rtl
  std::string attr;        // UTF-8
  std::u16string text;
  std::vector<Mark> marks;
  std::string tags;  // ids joined by U+001F, UTF-8
  std::int32_t list_start = 0;
  bool operator==(const Line&) const = default;
};

struct Cell {
  std::string attr;
  std::vector<Line> lines;
  bool operator==(const Cell&) const = default;
};

struct Table {
  std::uint32_t rows = 1;
  std::uint32_t cols = 1;
  std::string settings;
  std::vector<Cell> cells;  // rows * cols, row-major
  bool operator==(const Table&) const = default;
};

struct Block : Line {
  std::shared_ptr<const Table> table;  // Table blocks only; shared because undo copies blocks often
  bool operator==(const Block& other) const {
    if (!(static_cast<const Line&>(*this) == other)) return false;
    if (!table || !other.table) return !table && !other.table;
    return *table == *other.table;
  }
};

// Reads import text: one line per block, never failing. Malformed fields read as their defaults,
// offsets are clipped to the text, and an empty input gives one empty paragraph.
std::vector<Block> parse_import_text(std::string_view text);
// The import-text line of one block (what parse_import_text reads back to the same block).
std::string encode_block(const Block& block);

// The blocks of a document in order, stored with a gap where blocks were last put in or taken out:
// Enter or a delete across a block's edge there moves no block, and one elsewhere moves only the
// blocks between, so such a key costs the same in a long note as in a short one.
class BlockList {
 public:
  template <bool Const>
  class Iterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Block;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Block&, Block&>;
    using pointer = std::conditional_t<Const, const Block*, Block*>;
    using List = std::conditional_t<Const, const BlockList, BlockList>;

    Iterator() = default;
    Iterator(List* list, std::size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { return *this += 1; }
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    Iterator& operator--() { return *this -= 1; }
    Iterator operator--(int) {
      Iterator was = *this;
      --*this;
      return was;
    }
    Iterator& operator+=(difference_type n) {
      index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    List* list_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  BlockList() = default;
  BlockList(std::vector<Block> blocks)
      : store_(std::move(blocks)), gap_start_(store_.size()), gap_end_(store_.size()) {}
  BlockList(std::initializer_list<Block> blocks) : BlockList(std::vector<Block>(blocks)) {}

  std::size_t size() const { return store_.size() - (gap_end_ - gap_start_); }
  bool empty() const { return size() == 0; }
  Block& operator[](std::size_t i) { return store_[at(i)]; }
  const Block& operator[](std::size_t i) const { return store_[at(i)]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  void push_back(Block block);
  void emplace_back() { push_back(Block{}); }
  // Puts `blocks` at `from` in place of the `count` blocks there and returns those it took out.
  std::vector<Block> replace(std::size_t from, std::size_t count, std::vector<Block> blocks);
  bool operator==(const BlockList& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

 private:
  std::size_t at(std::size_t i) const { return i < gap_start_ ? i : i + (gap_end_ - gap_start_); }
  void move_gap(std::size_t to);
  void widen_gap(std::size_t needed);

  std::vector<Block> store_;
  // The entries [gap_start_, gap_end_) of store_ hold no block.
  std::size_t gap_start_ = 0;
  std::size_t gap_end_ = 0;
};

struct Document {
  BlockList blocks;
};

// Replaces the whole document by the blocks of `text`.
void import_text(Document& doc, std::string_view text);

// Marks overlapping [start, end) of `marks`, clipped to it, as a JSON array of {k, s, e, v};
// offsets stay relative to the block text.
std::string marks_json(const std::vector<Mark>& marks, std::uint32_t start, std::uint32_t end);

// The number an ordered item shows: its explicit start, else one more than the ordered item
// before it in the same run at the same indent (deeper items and empty paragraphs are passed
// over; anything else at that indent or shallower ends the run), else 1.
// `numbers` caches the whole document's numbers (an empty vector is built on first use); after a
// change, renumber_after brings it up to date.
std::int64_t list_number(const Document& doc, std::size_t index, std::vector<std::int64_t>& numbers);
// Blocks [from, from + removed) of the document `numbers` was made for became blocks
// [from, from + inserted) of `doc`. Renumbers from the last block before the change whose number
// owes nothing to the blocks above it, to the first such block after: as much of the note as the
// change can reach, not the whole of it.
void renumber_after(const Document& doc, std::vector<std::int64_t>& numbers, std::size_t from, std::size_t removed,
                    std::size_t inserted);
// Whether `a` and `b` give the same list numbers wherever they stand (their text may differ).
bool numbers_alike(const Line& a, const Line& b);

std::u16string utf8_to_utf16(std::string_view s);
std::string utf16_to_utf8(std::u16string_view s);
void append_utf16_as_utf8(std::string& out, std::u16string_view s);
// Writes `s` as UTF-8 at `p`, which has room for three bytes a unit; the end of what it wrote.
char* put_utf16_as_utf8(char* p, std::u16string_view s);

}  // namespace tovrin::engine
