/*
 * Checks how import text becomes a document's blocks and how encode_block turns a block back into
 * text that reads as an equal block, including broken fields, broken UTF-8 and tables. It also
 * checks marks clipped into JSON, and the numbers of ordered list items. Those numbers live in a
 * vector the caller owns: list_number fills it, and renumber_after patches it once blocks have
 * been replaced. Random edits compare the patched numbers with numbers made from nothing.
 */
#include "engine/block_document.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/test_text.h"

namespace tovrin::engine {
namespace {

using test::hex;
using test::line;

TEST(ImportText, ReadsEveryField) {
  std::string tags = std::string("important") + '\x1f' + "idea";
  // The attribute, the tags and each mark's value travel as hex, so the colon in
  // ordered-style:dash or a comma in a link cannot be taken for a separator. A mark is written
  // kind:start:end:value, and a comma parts it from the next.
  std::string text = "5:3:2:" + hex("ordered-style:dash") + ":2:42:7:" + hex(tags) + "\t0:0:2:" + hex("700") +
                     ",5:1:3:" + hex("https://a.example/?q=1") + "\ta\\\\b\\nc\xc3\xa9\xf0\x9f\x92\xa1";
  Document doc;
  import_text(doc, text);
  ASSERT_EQ(doc.blocks.size(), 1u);
  const Block& b = doc.blocks[0];
  EXPECT_EQ(b.kind, BlockKind::OrderedItem);
  EXPECT_EQ(b.indent, 3);
  EXPECT_EQ(b.align, 2);
  EXPECT_EQ(b.attr, "ordered-style:dash");
  EXPECT_EQ(b.dir, 2);
  EXPECT_EQ(b.id, 42u);
  EXPECT_EQ(b.list_start, 7);
  EXPECT_EQ(b.tags, tags);
  // A doubled backslash reads as one, and a backslash with n as a line feed, because a real line
  // feed in import text starts the next block.
  EXPECT_EQ(b.text, u"a\\b\nc\u00e9\U0001F4A1");
  ASSERT_EQ(b.marks.size(), 2u);
  EXPECT_EQ(b.marks[0], (Mark{0, 0, 2, "700"}));
  EXPECT_EQ(b.marks[1], (Mark{5, 1, 3, "https://a.example/?q=1"}));
  // The input is already in the exact form encode_block writes, so the comparison can be byte for
  // byte.
  EXPECT_EQ(encode_block(b), text);
}

TEST(ImportText, MalformedInputNeverFailsAndKeepsDefaults) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t blocks;
    BlockKind kind;
    int indent;
    std::uint32_t id;
    std::u16string first_text;
    std::size_t marks;
  };
  // Numbers out of range are clamped or fall back: an indent of 12 becomes 8 and -3 becomes 0,
  // while the id 4294967295, the largest 32-bit value, reads as 0 and one less is kept. A broken
  // field does not spoil those after it: with the bad hex attribute the id is still 1. For marks a
  // row pins only how many are kept, one of the five in its longest list.
  const Case cases[] = {
      {"empty input", "", 1, BlockKind::Paragraph, 0, 0, u"", 0},
      {"no tabs", "garbage", 1, BlockKind::Paragraph, 0, 0, u"", 0},
      {"unknown kind", "99:0:0::0:0:0:\t\tx", 1, BlockKind::Paragraph, 0, 0, u"x", 0},
      {"indent clamped", "4:12:0::0:0:0:\t\tx", 1, BlockKind::BulletItem, 8, 0, u"x", 0},
      {"negative indent", "4:-3:0::0:0:0:\t\tx", 1, BlockKind::BulletItem, 0, 0, u"x", 0},
      {"id above range", "0:0:0::0:4294967295:0:\t\tx", 1, BlockKind::Paragraph, 0, 0, u"x", 0},
      {"largest id", "0:0:0::0:4294967294:0:\t\tx", 1, BlockKind::Paragraph, 0, 4294967294u, u"x", 0},
      {"odd hex attr", "0:0:0:6:0:1:0:zz\t\tx", 1, BlockKind::Paragraph, 0, 1, u"x", 0},
      {"marks past the text", "0:0:0::0:0:0:\t0:1:99:,1:5:9:,1:2:1:,11:0:1:,x\tabc", 1, BlockKind::Paragraph, 0, 0,
       u"abc", 1},
      {"trailing backslash", "0:0:0::0:0:0:\t\tab\\", 1, BlockKind::Paragraph, 0, 0, u"ab\\", 0},
      {"bad UTF-8", "0:0:0::0:0:0:\t\t\xff\xc3", 1, BlockKind::Paragraph, 0, 0, u"\ufffd\ufffd", 0},
      {"blank lines", "\n\n", 3, BlockKind::Paragraph, 0, 0, u"", 0},
      {"table without grid", "11:0:0:zz:0:5:0:\t\t", 1, BlockKind::Table, 0, 5, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    import_text(doc, c.text);
    ASSERT_EQ(doc.blocks.size(), c.blocks);
    const Block& b = doc.blocks[0];
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.indent, c.indent);
    EXPECT_EQ(b.id, c.id);
    EXPECT_EQ(b.text, c.first_text);
    EXPECT_EQ(b.marks.size(), c.marks);
    if (b.kind == BlockKind::Table) {
      // Even a table whose grid cannot be read gets a table object, with as many cells as rows
      // times cols and at least one line in each.
      ASSERT_TRUE(b.table);
      EXPECT_EQ(b.table->rows * b.table->cols, b.table->cells.size());
      for (const Cell& cell : b.table->cells) EXPECT_FALSE(cell.lines.empty());
    }
    // Whatever was read encodes and reads back to the same block.
    Document again;
    import_text(again, encode_block(b));
    EXPECT_EQ(again.blocks[0], b);
  }
}

// Builds one line of a table cell: the same eight header fields as a block, then the text in hex
// and the marks, parted by #. Hex keeps a ~ or | in the text from ending the line or the cell. The
// direction is fixed at 2 and the tags at idea, which ReadsTables looks for.
std::string cell_line(int kind, std::string_view text, std::string_view attr = "", std::string_view marks = "") {
  return std::to_string(kind) + ":0:0:" + hex(attr) + ":2:0:0:" + hex("idea") + "#" + hex(text) + "#" +
         std::string(marks);
}

TEST(ImportText, InvalidUtf8ReadsAsReplacementCharactersAsThePageDecodesIt) {
  // Each maximal run that starts a sequence but cannot finish it, and each other stray byte, is one
  // U+FFFD, as the page's TextDecoder reads the same bytes.
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"fuzzer's finding", "\xed\xed\xed\xb9\xb9z", u"\ufffd\ufffd\ufffd\ufffd\ufffdz"},
      {"encoded lone surrogate", "\xed\xb9\xb9", u"\ufffd\ufffd\ufffd"},
      {"encoded surrogate pair", "\xed\xa0\xbd\xed\xb2\xa1", u"\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd"},
      {"overlong two bytes", "\xc0\xafz", u"\ufffd\ufffdz"},
      {"overlong three bytes", "\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", u"\ufffd\ufffd\ufffd\ufffd"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
      {"bytes above F4", "\xf5\x80\xfe\xff", u"\ufffd\ufffd\ufffd\ufffd"},
      {"cut short before ASCII", "\xe2\x82z\xf0\x9f\x92z", u"\ufffdz\ufffdz"},
      {"cut short at the end", "z\xf0\x9f\x92", u"z\ufffd"},
      {"valid neighbours kept", "\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf", u"\ud7ff\ue000\U0010ffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bytes go in twice, raw as a paragraph's text and as hex inside a one-cell table, so
    // both paths must decode them alike. The grid itself travels in the table block's attribute
    // field, which line writes as hex.
    const std::string cell = "v3:~1~" + cell_line(0, c.bytes);
    const std::string text = line(0, c.bytes) + "\n" + line(11, "", 0, "1*1**" + cell);
    Document doc;
    import_text(doc, text);
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(doc.blocks[0].text, c.text);
    ASSERT_TRUE(doc.blocks[1].table);
    EXPECT_EQ(doc.blocks[1].table->cells[0].lines[0].text, c.text);
    // Once decoded, the text holds U+FFFD instead of the broken bytes, so encoding and reading it
    // again must change nothing more.
    for (const Block& b : doc.blocks) {
      Document again;
      import_text(again, encode_block(b));
      EXPECT_EQ(again.blocks[0], b);
    }
  }
}

TEST(ImportText, ReadsTables) {
  // Cells are parted by |, and each holds v3:, its attribute in hex, its number of lines and then
  // the lines, parted by ~. This string has four parts: a cell of two lines, one of one line, one
  // that says it has none, and an empty part after the last |.
  std::string cells = "v3:" + hex("align=2") + "~2~" + cell_line(1, "Head") + "~" + cell_line(13, "done", "1") + "|" +
                      "v3:~1~" + cell_line(0, "b\xc3\xa9", "", "0:0:1:") + "|v3:~0|";
  // A grid is its two sizes, the settings in hex and the cells, parted by *.
  std::string grid = "2*2*" + hex("header=1;cols=100,200") + "*" + cells;
  Document doc;
  import_text(doc, "11:0:0:" + hex(grid) + ":0:9:0:\t\t");
  const Block& b = doc.blocks[0];
  ASSERT_TRUE(b.table);
  const Table& t = *b.table;
  EXPECT_EQ(t.rows, 2u);
  EXPECT_EQ(t.cols, 2u);
  EXPECT_EQ(t.settings, "header=1;cols=100,200");
  ASSERT_EQ(t.cells.size(), 4u);
  EXPECT_EQ(t.cells[0].attr, "align=2");
  ASSERT_EQ(t.cells[0].lines.size(), 2u);
  EXPECT_EQ(t.cells[0].lines[0].kind, BlockKind::Heading1);
  EXPECT_EQ(t.cells[0].lines[0].text, u"Head");
  EXPECT_EQ(t.cells[0].lines[0].dir, 2);
  EXPECT_EQ(t.cells[0].lines[0].tags, "idea");
  EXPECT_EQ(t.cells[0].lines[1].kind, BlockKind::TaskItem);
  EXPECT_EQ(t.cells[0].lines[1].attr, "1");
  EXPECT_EQ(t.cells[1].lines[0].text, u"b\u00e9");
  EXPECT_EQ(t.cells[1].lines[0].marks, (std::vector<Mark>{{0, 0, 1, ""}}));
  // Cells given with no lines, or not given at all, hold one empty paragraph line.
  EXPECT_EQ(t.cells[2].lines, std::vector<Line>(1));
  EXPECT_EQ(t.cells[3].lines, std::vector<Line>(1));

  Document again;
  import_text(again, encode_block(b));
  EXPECT_EQ(again.blocks[0], b);
}

TEST(ImportText, GridsFarBeyondTheirCellsFallBackToOneCell) {
  // The first grid asks for 10,000,000,000 cells, a product that would wrap to 1,410,065,408 in 32
  // bits, so a size check done in that width would see a wrong number. The number of cells follows
  // the sizes and not the parts given: 3*1 with three separators has four empty parts and still
  // makes three cells.
  const struct {
    std::string grid;
    std::size_t cells;
  } cases[] = {
      {"100000*100000**", 1},
      {"65536*1**", 1},  // a short line may not ask for a large grid
      {"16*16**", 256},  // a small grid is padded with empty cells
      {"3*1**|||", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grid);
    Document doc;
    import_text(doc, "11:0:0:" + hex(c.grid) + ":0:0:0:\t\t");
    ASSERT_TRUE(doc.blocks[0].table);
    EXPECT_EQ(doc.blocks[0].table->cells.size(), c.cells);
  }
}

TEST(MarksJson, ClipsToTheRangeAndEscapes) {
  std::vector<Mark> marks = {{0, 0, 4, ""}, {5, 2, 8, "a\"b\\c\n\x01"}, {1, 8, 9, ""}};
  EXPECT_EQ(marks_json(marks, 0, 100),
            R"([{"k":0,"s":0,"e":4,"v":""},{"k":5,"s":2,"e":8,"v":"a\"b\\c\n\u0001"},{"k":1,"s":8,"e":9,"v":""}])");
  // Marks are cut to the range but keep offsets counted from the start of the text: 0 to 4 becomes
  // 3 to 4, and 2 to 8 becomes 3 to 8. The mark from 8 to 9 begins where the range ends and is
  // left out.
  EXPECT_EQ(marks_json(marks, 3, 8), R"([{"k":0,"s":3,"e":4,"v":""},{"k":5,"s":3,"e":8,"v":"a\"b\\c\n\u0001"}])");
  // The last mark ends at 9, just where this range begins, so touching is not overlapping.
  EXPECT_EQ(marks_json(marks, 9, 20), "[]");
}

TEST(ListNumber, CountsRunsAtEachIndent) {
  struct Item {
    int kind;
    int indent;
    int start;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::int64_t> expected;
  };
  // These are the kind numbers as import text writes them: paragraph, bullet item, ordered item.
  const int P = 0, B = 4, O = 5;
  // An expected 0 means the block has no number. In the case of deeper items, the bullet y ends
  // the run at indent 1, so z starts at 1 again, while the run at indent 0 goes on from a to b and
  // gives 2.
  const Case cases[] = {
      {"plain run", {{O, 0, 0, "a"}, {O, 0, 0, "b"}, {O, 0, 0, "c"}}, {1, 2, 3}},
      {"explicit start continues", {{O, 0, 3, "a"}, {O, 0, 0, "b"}, {O, 0, 7, "c"}, {O, 0, 0, "d"}}, {3, 4, 7, 8}},
      {"deeper items pass over",
       {{O, 0, 0, "a"}, {O, 1, 0, "x"}, {B, 1, 0, "y"}, {O, 1, 0, "z"}, {O, 0, 0, "b"}},
       {1, 1, 0, 1, 2}},
      {"a shallower block restarts deeper runs", {{O, 1, 0, "a"}, {O, 0, 0, "b"}, {O, 1, 0, "c"}}, {1, 1, 1}},
      {"empty paragraph passes over", {{O, 0, 0, "a"}, {P, 0, 0, ""}, {O, 0, 0, "b"}}, {1, 0, 2}},
      {"paragraph with text restarts", {{O, 0, 0, "a"}, {P, 0, 0, "x"}, {O, 0, 0, "b"}}, {1, 0, 1}},
      {"bullet at same indent restarts", {{O, 0, 0, "a"}, {B, 0, 0, "x"}, {O, 0, 0, "b"}}, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const Item& item : c.items) {
      if (!text.empty()) text += "\n";
      text += std::to_string(item.kind) + ":" + std::to_string(item.indent) + ":0::0:0:" + std::to_string(item.start) +
              ":\t\t" + item.text;
    }
    Document doc;
    import_text(doc, text);
    // An empty vector means the numbering is not made yet; list_number makes it and later calls in
    // the loop reuse it.
    std::vector<std::int64_t> cache;
    std::vector<std::int64_t> got;
    for (std::size_t i = 0; i < doc.blocks.size(); ++i) got.push_back(list_number(doc, i, cache));
    EXPECT_EQ(got, c.expected);
  }
}

// Blocks of the kinds and indents that make list numbers, some empty, some with a start.
Block numbered_block(std::mt19937& random) {
  // The ordered item stands twice so that two blocks in five carry a number and runs grow long
  // enough to be broken.
  static const BlockKind kinds[] = {BlockKind::Paragraph, BlockKind::OrderedItem, BlockKind::OrderedItem,
                                    BlockKind::BulletItem, BlockKind::Heading1};
  Block b;
  b.kind = kinds[random() % std::size(kinds)];
  b.indent = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 3 : 0);
  b.list_start = random() % 9 == 0 ? static_cast<std::int32_t>(random() % 20 + 1) : 0;
  // About one block in four stays empty, since an empty paragraph lets a run pass over it while
  // one with text restarts it.
  if (random() % 4 != 0) b.text = u"t";
  return b;
}

// Numbers the document from an empty cache, which makes it the yardstick for the patched numbers.
std::vector<std::int64_t> all_numbers(const Document& doc) {
  std::vector<std::int64_t> cache, out;
  for (std::size_t i = 0; i < doc.blocks.size(); ++i) out.push_back(list_number(doc, i, cache));
  return out;
}

TEST(ListNumber, RenumberingAfterAChangeMatchesNumberingAnew) {
  // Each edit replaces blocks [from, from + removed) by `inserted` new ones, or changes one field
  // of the block at `from` (`removed` = `inserted` = 1).
  enum Field { kNone, kText, kKind, kIndent, kStart };
  struct Case {
    const char* name;
    std::size_t removed, inserted;
    Field field;
  };
  const Case cases[] = {
      {"type in a block", 1, 1, kText},    {"change its kind", 1, 1, kKind},    {"indent it", 1, 1, kIndent},
      {"give it a start", 1, 1, kStart},   {"replace one by one", 1, 1, kNone}, {"split one in two", 1, 2, kNone},
      {"join two", 2, 1, kNone},           {"insert several", 0, 5, kNone},     {"delete several", 6, 0, kNone},
      {"replace a stretch", 12, 3, kNone},
  };
  // The fixed seed makes each run draw the same documents, so the trial and position in a failure
  // message lead back to the same edit.
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 200; ++trial) {
      Document doc;
      // With at least 20 blocks and at most 12 removed, the unsigned subtraction that picks from
      // cannot wrap.
      const std::size_t size = 20 + random() % 40;
      for (std::size_t i = 0; i < size; ++i) doc.blocks.push_back(numbered_block(random));
      std::vector<std::int64_t> numbers;
      for (std::size_t i = 0; i < size; ++i) list_number(doc, i, numbers);
      const std::vector<std::int64_t> before = numbers;
      // The added 1 lets the edit reach the very end; when nothing is removed, from may equal size
      // and the blocks are appended.
      const std::size_t from = random() % (size - c.removed + 1);
      std::vector<Block> put;
      if (c.field == kNone) {
        for (std::size_t i = 0; i < c.inserted; ++i) put.push_back(numbered_block(random));
      } else {
        Block b = doc.blocks[from];
        // Switches between empty and not empty about as often as it keeps some text, because
        // emptiness is what can change the numbers after a paragraph.
        if (c.field == kText) b.text = b.text.empty() ? u"x" : (random() % 2 ? u"" : u"tx");
        if (c.field == kKind) b.kind = numbered_block(random).kind;
        // Adding 1 or 2 modulo 3 gives another indent each time, as indents here run from 0 to 2.
        if (c.field == kIndent) b.indent = static_cast<std::uint8_t>((b.indent + 1 + random() % 2) % 3);
        if (c.field == kStart) b.list_start = b.list_start ? 0 : 4;
        put.push_back(b);
      }
      // This must be asked before the replacement, while doc.blocks[from] is still the old block.
      const bool alike = c.removed == 1 && c.inserted == 1 && numbers_alike(doc.blocks[from], put[0]);
      doc.blocks.replace(from, c.removed, put);
      // renumber_after gets the document as it is after the change and the numbers as they were
      // before it; the two counts tell it how they line up.
      renumber_after(doc, numbers, from, c.removed, c.inserted);
      const std::vector<std::int64_t> anew = all_numbers(doc);
      ASSERT_EQ(numbers, anew) << "trial " << trial << " at " << from;
      // Blocks alike leave every number as it was, so the engine may skip renumbering.
      if (alike) {
        ASSERT_EQ(anew, before) << "trial " << trial << " at " << from;
      }
    }
  }
}

TEST(ListNumber, RenumberingANumberingNotMadeLeavesItToBeMade) {
  Document doc;
  import_text(doc, "5:0:0::0:1:0:\t\ta\n5:0:0::0:2:0:\t\tb");
  std::vector<std::int64_t> numbers;
  renumber_after(doc, numbers, 0, 1, 1);
  EXPECT_TRUE(numbers.empty());
  // A numbering of another length than the change says is dropped, not patched.
  numbers = {1, 2, 3};
  // Swapping one block for one in a document of two needs two old numbers, and three are given.
  renumber_after(doc, numbers, 0, 1, 1);
  EXPECT_TRUE(numbers.empty());
  // After the drop, asking for a number builds the numbering again from the blocks.
  EXPECT_EQ(list_number(doc, 1, numbers), 2);
}

}  // namespace
}  // namespace tovrin::engine
