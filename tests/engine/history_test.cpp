/*
 * Checks edits made through replace_blocks, the undo and redo that take them back and repeat them,
 * and the history written as text and read again. An edit changes the document, records a step in
 * the History and describes itself in its last field; undo and redo update that field too. A
 * history text carries a fingerprint of its document, so it is read only against matching blocks.
 * BlockFingerprints keeps that fingerprint current, provided it is told of each change.
 */
#include "engine/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "engine/test_text.h"

namespace tovrin::engine {
namespace {

using test::line;

std::vector<Block> blocks_of(std::string_view text) { return parse_import_text(text); }

// The separator goes in only once there is some text, so empty blocks at the start leave no trace,
// and a document of one empty block gives an empty string.
std::string texts(const Document& doc) {
  std::string out;
  for (const Block& b : doc.blocks) {
    if (!out.empty()) out += "|";
    out += utf16_to_utf8(b.text);
  }
  return out;
}

Document three() {
  Document doc;
  import_text(doc, line(0, "a", 1) + "\n" + line(0, "b", 2) + "\n" + line(0, "c", 3));
  return doc;
}

TEST(ReplaceBlocks, UndoAndRedoRestoreEachState) {
  struct Case {
    const char* name;
    std::uint32_t from, count;
    std::string insert;  // "" inserts nothing
    std::string after;
  };
  // A start equal to the number of blocks, 3 here, is allowed and appends. A count that runs past
  // the end is cut: from 2, a count of 50 replaces only the last block.
  const Case cases[] = {
      {"replace one", 1, 1, line(1, "B"), "a|B|c"},
      {"insert", 3, 0, line(0, "d") + "\n" + line(0, "e"), "a|b|c|d|e"},
      {"delete two", 0, 2, "", "c"},
      {"count clipped", 2, 50, line(0, "z"), "a|b|z"},
      {"delete everything leaves one empty block", 0, 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = three();
    const Document before = doc;
    History h;
    ASSERT_TRUE(
        replace_blocks(doc, h, c.from, c.count, c.insert.empty() ? std::vector<Block>{} : blocks_of(c.insert), 0));
    EXPECT_EQ(texts(doc), c.after);
    const Document after = doc;
    ASSERT_TRUE(undo(doc, h));
    // Whole blocks are compared and not just their texts, so undo must bring back ids and the
    // other fields too.
    EXPECT_EQ(doc.blocks, before.blocks);
    // One edit makes one step, so a second undo finds nothing and must leave the document as it
    // is; the redo comparison that follows depends on that.
    EXPECT_FALSE(undo(doc, h));
    ASSERT_TRUE(redo(doc, h));
    EXPECT_EQ(doc.blocks, after.blocks);
    EXPECT_FALSE(redo(doc, h));
  }
}

TEST(ReplaceBlocks, RefusesAStartPastTheEnd) {
  Document doc = three();
  History h;
  // Position 3 would append to these three blocks; 4 is the first one past the end. A refused edit
  // must leave neither a change nor a step.
  EXPECT_FALSE(replace_blocks(doc, h, 4, 0, blocks_of(line(0, "x")), 0));
  EXPECT_EQ(texts(doc), "a|b|c");
  EXPECT_TRUE(h.undo.empty());
}

TEST(ReplaceBlocks, TypingInOneGroupIsOneStep) {
  Document doc = three();
  History h;
  // The three edits share group 7 and the same range, so they join into one step that goes from b
  // straight to bxyz.
  for (const char* text : {"bx", "bxy", "bxyz"}) replace_blocks(doc, h, 1, 1, blocks_of(line(0, text, 2)), 7);
  // Another group, an edit elsewhere, and an undo each end the step.
  replace_blocks(doc, h, 1, 1, blocks_of(line(0, "bxyz!", 2)), 8);
  EXPECT_EQ(h.undo.size(), 2u);
  ASSERT_TRUE(undo(doc, h));
  EXPECT_EQ(texts(doc), "a|bxyz|c");
  ASSERT_TRUE(undo(doc, h));
  EXPECT_EQ(texts(doc), "a|b|c");
  ASSERT_TRUE(redo(doc, h));
  // The group and range are those of the first typing, but the undo and redo between them closed
  // that step, so this edit makes a second one. It also clears the redo list, which still held the
  // edit to bxyz!.
  replace_blocks(doc, h, 1, 1, blocks_of(line(0, "bxyzQ", 2)), 7);
  EXPECT_EQ(h.undo.size(), 2u);
  EXPECT_TRUE(h.redo.empty());
  // An edit of another range in the same group does not join the typing before it.
  replace_blocks(doc, h, 0, 1, blocks_of(line(0, "A", 1)), 7);
  EXPECT_EQ(h.undo.size(), 3u);
}

TEST(ReplaceBlocks, ReportsWhatChanged) {
  Document doc = three();
  History h;
  replace_blocks(doc, h, 1, 2, blocks_of(line(0, "x")), 0);
  EXPECT_EQ(h.last.from, 1u);
  EXPECT_EQ(h.last.removed, 2u);
  EXPECT_EQ(h.last.inserted, 1u);
  // Undoing swaps the two counts: the edit turned two blocks into one, so its undo takes out one
  // and puts back two.
  undo(doc, h);
  EXPECT_EQ(h.last.removed, 1u);
  EXPECT_EQ(h.last.inserted, 2u);
}

TEST(ReplaceBlocks, MatchesAPlainSpliceAndUndoesItOnRandomEdits) {
  // Each edit anywhere, or `step` blocks on from the last (Enter, Backspace and Delete going on from
  // where they left off); `undone`: every other edit taken back by undo, then done again by redo.
  struct Case {
    const char* name;
    std::size_t removed, inserted;
    std::optional<std::ptrdiff_t> step;
    bool undone;
  };
  const Case cases[] = {
      {"type in a block", 1, 1, {}, false},
      {"split one", 1, 2, {}, false},
      {"join two", 2, 1, {}, false},
      {"insert", 0, 3, {}, false},
      {"delete", 4, 0, {}, false},
      {"replace many", 7, 7, {}, false},
      {"grow a stretch", 3, 9, {}, false},
      {"shrink a stretch", 9, 2, {}, false},
      {"Enter again and again, each in the block the last made", 1, 2, 1, false},
      {"Backspace again and again at a block's start", 2, 1, -1, false},
      {"Delete again and again at a block's end", 2, 1, 0, false},
      {"Enter undone and redone", 1, 2, 0, true},
      {"a paste of 500 blocks undone and redone", 1, 500, 0, true},
  };
  std::mt19937 random(11);
  // The counter runs on through all the cases, so no two blocks share an id or a text, and a block
  // put in the wrong place cannot pass for the right one.
  std::uint32_t id = 0;
  auto fresh = [&] {
    Block b;
    b.id = ++id;
    b.text = u"b" + utf8_to_utf16(std::to_string(id));
    return b;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    // The case that shrinks most loses 7 blocks an edit, 210 over 30 edits, so at least 90 remain
    // and there are always enough to remove.
    for (int i = 0; i < 300; ++i) doc.blocks.push_back(fresh());
    History h;
    // Holds the document after each edit, with the starting one at index 0, for the walk back and
    // forth at the end.
    std::vector<Document> states{doc};
    std::size_t from = 0;
    for (int edit = 0; edit < 30; ++edit) {
      // On odd edits the edit before is undone and redone first, so the next replacement starts
      // from blocks that redo put back.
      if (c.undone && edit % 2 == 1) {
        ASSERT_TRUE(undo(doc, h));
        ASSERT_EQ(doc.blocks, states[states.size() - 2].blocks) << "undo of edit " << edit - 1;
        ASSERT_TRUE(redo(doc, h));
        ASSERT_EQ(doc.blocks, states.back().blocks) << "redo of edit " << edit - 1;
      }
      // The first edit has no earlier place to go on from, so it is random even when a step is
      // set. With a step of -1, a start at 10 is followed by 9 and then 8.
      const std::ptrdiff_t wanted = !c.step || edit == 0 ? static_cast<std::ptrdiff_t>(random() % doc.blocks.size())
                                                         : static_cast<std::ptrdiff_t>(from) + *c.step;
      // Clamping keeps the whole removed range inside the document, so a walk that reaches either
      // end stays there.
      from = static_cast<std::size_t>(
          std::clamp<std::ptrdiff_t>(wanted, 0, static_cast<std::ptrdiff_t>(doc.blocks.size() - c.removed)));
      std::vector<Block> put;
      for (std::size_t i = 0; i < c.inserted; ++i) put.push_back(fresh());
      // The same edit on a plain vector of the blocks.
      std::vector<Block> expected(doc.blocks.begin(), doc.blocks.end());
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(from),
                     expected.begin() + static_cast<std::ptrdiff_t>(from + c.removed));
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(from), put.begin(), put.end());
      ASSERT_TRUE(
          replace_blocks(doc, h, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(c.removed), put, 0));
      ASSERT_TRUE(std::ranges::equal(doc.blocks, expected)) << "edit " << edit << " at " << from;
      states.push_back(doc);
    }
    // Undo walks back through every state, redo forward again.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(undo(doc, h));
      ASSERT_EQ(doc.blocks, states[i - 1].blocks) << "undo to " << i - 1;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(redo(doc, h));
      ASSERT_EQ(doc.blocks, states[i].blocks) << "redo to " << i;
    }
  }
}

// A document with `n` undo steps and `r` redo steps.
void edit(Document& doc, History& h, int n, int r) {
  // Group 0 keeps each edit a step of its own, although all of them replace block 0; the counts
  // expected below rely on that.
  for (int i = 0; i < n + r; ++i) replace_blocks(doc, h, 0, 1, blocks_of(line(0, "v" + std::to_string(i), 1)), 0);
  for (int i = 0; i < r; ++i) undo(doc, h);
}

TEST(HistoryText, RoundTripsWithinTheLimits) {
  struct Case {
    int undo, redo;
    std::size_t max_undo, max_redo;
    std::size_t kept_undo, kept_redo;
  };
  const Case cases[] = {
      {3, 2, 500, 200, 3, 2}, {520, 0, 500, 200, 500, 0}, {10, 230, 500, 200, 10, 200}, {4, 4, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.undo) + "/" + std::to_string(c.redo));
    Document doc = three();
    History h;
    edit(doc, h, c.undo, c.redo);
    std::string text = export_history(doc, h, c.max_undo, c.max_redo);
    // The header line is 16 bytes with its line feed, a length the tests of malformed text use to
    // cut it off or swap its version.
    EXPECT_EQ(text.substr(0, 16), "PEMRO-HISTORY 2\n");
    History back;
    ASSERT_TRUE(import_history(doc, back, text));
    EXPECT_EQ(back.undo.size(), c.kept_undo);
    EXPECT_EQ(back.redo.size(), c.kept_redo);
    // The imported steps undo to the same states as the originals.
    Document a = doc, b = doc;
    // Both histories start from the same document, so when 520 steps are cut to 500 the ones kept
    // must be the latest, or the first undo would already differ.
    for (std::size_t i = 0; i < c.kept_undo; ++i) {
      undo(a, h);
      undo(b, back);
      ASSERT_EQ(a.blocks, b.blocks);
    }
  }
}

TEST(HistoryText, RefusesAHistoryOfAnotherDocumentOrMalformedText) {
  Document doc = three();
  History h;
  edit(doc, h, 2, 1);
  const std::string good = export_history(doc, h, 500, 200);
  Document other = three();
  other.blocks[2].text[0] = u'C';
  const std::size_t at = good.find("step 0 1 1");
  // Replaces the six bytes of step 0, so the step starts at block 9 of a document that has three.
  const std::string bad_range = good.substr(0, at) + "step 9" + good.substr(at + 6);
  const struct {
    const char* name;
    const Document& doc;
    std::string text;
  } cases[] = {
      {"other document", other, good},
      {"no header", doc, good.substr(16)},
      {"other version", doc, "PEMRO-HISTORY 3" + good.substr(15)},
      {"cut short", doc, good.substr(0, good.size() - 20)},
      {"trailing garbage", doc, good + "x\n"},
      {"step outside the document", doc, bad_range},
      {"empty", doc, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target already holds steps, so the count afterwards shows that a refused import did not
    // clear them or leave a part of the new ones.
    History kept = h;
    EXPECT_FALSE(import_history(c.doc, kept, c.text));
    EXPECT_EQ(kept.undo.size(), h.undo.size());
  }
}

TEST(HistoryText, ReadsAHistoryWrittenWithTheWholeDocumentsFingerprint) {
  Document doc = three();
  History h;
  edit(doc, h, 2, 1);
  const std::string text = export_history(doc, h, 500, 200);
  // The steps are taken from the present export, from the undo line on, so only the header and its
  // fingerprint differ between the two versions.
  const std::string steps = text.substr(text.find("undo "));
  const auto first = [&](std::uint64_t fingerprint) {
    return std::string("PEMRO-HISTORY 1\ndoc 3 ") + std::to_string(fingerprint) + "\n" + steps;
  };
  History back;
  ASSERT_TRUE(import_history(doc, back, first(first_document_fingerprint(doc))));
  EXPECT_EQ(back.undo.size(), h.undo.size());
  EXPECT_EQ(back.redo.size(), h.redo.size());
  History refused = h;
  // The version in the header decides which fingerprint is expected: under version 1 the present
  // one is refused, though it belongs to this very document.
  EXPECT_FALSE(import_history(doc, refused, first(document_fingerprint(doc))));
  Document other = three();
  other.blocks[2].text[0] = u'C';
  EXPECT_FALSE(import_history(other, refused, first(first_document_fingerprint(doc))));
}

// The fingerprints kept through edits, undos and redos (typing in place, blocks put in and taken
// out) give what the document's blocks give taken afresh, and a history written with them is read
// by another document of the same blocks.
TEST(HistoryText, FingerprintsKeptThroughChangesMatchTheDocument) {
  Document doc = three();
  History h;
  BlockFingerprints kept;
  const std::uint64_t at_start = kept.of(doc);
  EXPECT_EQ(at_start, document_fingerprint(doc));
  const struct {
    const char* name;
    std::uint32_t from, count;
    std::string insert;
  } edits[] = {
      {"typing", 1, 1, line(0, "bx", 2)},
      {"a block put in", 3, 0, line(0, "d", 4) + "\n" + line(0, "e", 5)},
      {"blocks joined", 0, 2, line(0, "abx", 1)},
      {"a block taken out", 2, 1, ""},
  };
  // The texts go from a, b, c to a, bx, c, then a, bx, c, d, e, then abx, c, d, e, and last abx,
  // c, e.
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(
        replace_blocks(doc, h, e.from, e.count, e.insert.empty() ? std::vector<Block>{} : blocks_of(e.insert), 0));
    // changed must follow each edit, undo and redo while h.last still describes it, since the next
    // change overwrites that field.
    kept.changed(h.last);
    EXPECT_EQ(kept.of(doc), document_fingerprint(doc));
  }
  const std::uint64_t edited = kept.of(doc);
  EXPECT_NE(edited, at_start);
  while (undo(doc, h)) {
    kept.changed(h.last);
    EXPECT_EQ(kept.of(doc), document_fingerprint(doc));
  }
  // With all steps undone the fingerprint is the one from the start, so it depends on the blocks
  // and not on the way they were reached.
  EXPECT_EQ(kept.of(doc), at_start);
  while (redo(doc, h)) kept.changed(h.last);
  // The redos were reported one after another with no reading between them, so several changes may
  // be pending when of is called.
  EXPECT_EQ(kept.of(doc), edited);
  Document same = doc;
  History back;
  EXPECT_TRUE(import_history(same, back, export_history(doc, h, 500, 200, kept)));
}

}  // namespace
}  // namespace tovrin::engine
