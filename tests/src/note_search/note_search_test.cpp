// Searching notes by title and text: folding, words inside words, markup and entities read as the
// page reads them, ranking, and where the words are shown.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "note_search/note_search.h"
#include "note_search/note_text.h"
#include "note_search/text_fold.h"

namespace tovrin::note_search {
namespace {

// Turns small HTML notes into search input and checks which notes come back, in which order and
// with which words shown. A query goes through `run`, which converts the notes with `to_search`
// and calls `search_notes`; `ids` and `matched` reduce the outcome to plain strings, and
// `expect_rows` puts a table of queries through both. Expected words are compared in their written
// form, so folding must be traced back to the original text. The last two tests call `snippet_at`
// and `search_words` directly.
struct Note {
  std::string id;
  std::string title;
  std::string html;
  // Notes that leave this out share one time, so time cannot decide their order.
  double updated_at = 1;
};

// Keeps the order of `notes`, because a result names its note by position. The title is converted
// as plain text, while the HTML goes through `note_text` first.
std::vector<NoteToSearch> to_search(const std::vector<Note>& notes) {
  std::vector<NoteToSearch> out;
  for (const auto& n : notes) out.push_back({utf16_of(n.title), n.updated_at, note_text(n.html)});
  return out;
}

SearchOutcome run(const std::vector<Note>& notes, const std::string& query, std::size_t limit = 200) {
  return search_notes(to_search(notes), utf16_of(query), limit);
}

std::vector<std::string> ids(const std::vector<Note>& notes, const std::string& query, std::size_t limit = 200) {
  std::vector<std::string> out;
  // `found.note` is an index into the batch, which lines up with `notes` because `to_search` adds
  // one entry per note in order.
  for (const auto& found : run(notes, query, limit).results) out.push_back(notes[found.note].id);
  return out;
}

// Looks at the first result alone and gives an empty string when nothing is found, so a row that
// expects no notes also expects "" here.
std::string matched(const std::vector<Note>& notes, const std::string& query) {
  const auto outcome = run(notes, query);
  return outcome.results.empty() ? "" : utf8_of(outcome.results.front().matched);
}

// A search, the notes it finds in order, and the word the first of them shows as matched.
struct FoundRow {
  const char* query;
  std::vector<std::string> found;
  const char* matched;
};

// Runs each query twice, once for the ids and once for the matched word. The checks do not stop
// the loop, so one failing row still lets the later rows report.
void expect_rows(const std::vector<Note>& notes, const std::vector<FoundRow>& rows) {
  for (const auto& row : rows) {
    EXPECT_EQ(ids(notes, row.query), row.found) << row.query;
    EXPECT_EQ(matched(notes, row.query), row.matched) << row.query;
  }
}

// Query words may come in any order and may be spread over title and text, but one note must hold
// all of them: "budget chips" finds nothing because the words sit in different notes.
TEST(NoteSearch, FindsNotesHoldingEveryWordFolded) {
  const std::vector<Note> notes = {
      {"en", "Meeting", "<p>The Budget for <b>next</b> year</p>"},
      {"ar", "اجتماع", "<p>كَتَبَ المُدِيرُ التقريـــر</p>"},
      {"entity", "Sums", "<p>fish &amp; chips&nbsp;today</p><p>second</p>"},
      {"tags", "Markup", "<p class=\"budget\">plain words</p>"},
  };
  // The shown word follows the query's order, not the text's: "next budget" shows "next" although
  // Budget comes earlier in the note. A word found in the text is preferred to one found in the
  // title, so "ums chip" shows "chip" while "ums" matches inside "Sums". "todaysecond" fails
  // because a paragraph end parts words.
  const std::vector<FoundRow> rows = {
      {"budget", {"en"}, "Budget"},
      {"BUDGET next", {"en"}, "Budget"},
      {"next budget", {"en"}, "next"},
      {"budget missing", {}, ""},
      {"كتب", {"ar"}, "كَتَبَ"},
      {"كَتَبَ", {"ar"}, "كَتَبَ"},
      {"التقرير", {"ar"}, "التقريـــر"},
      {"المدير", {"ar"}, "المُدِيرُ"},
      {"fish & chips", {"entity"}, "fish"},
      {"chips today", {"entity"}, "chips"},
      {"todaysecond", {}, ""},
      {"dget", {"en"}, "dget"},
      {"meeting budget", {"en"}, "Budget"},
      {"ums chip", {"entity"}, "chip"},
      {"budget chips", {}, ""},
      {"class", {}, ""},
      {"   ", {}, ""},
  };
  expect_rows(notes, rows);
}

TEST(NoteSearch, ReadsMarkupEntitiesAndSpacesAsThePageDoes) {
  // Each note is newer than the one before it.
  const std::vector<Note> notes = {
      {"inline", "x", "<p>bo<b>ld</b> <i>it</i>alic <span class='k'>words</span></p>", 0},
      {"blocks", "x", "<P>alpha</P><DIV>beta</DIV><ul><li>gam</li><LI>ma</LI></ul>x<BR>y<hr/>z", 1},
      {"attr", "x", "<p>open <img alt=\"a<p>b\">tail</p>", 2},
      {"lone", "x", "<p>less < than</p><p>after</p>", 3},
      {"unclosed", "x", "<p>start</p> left <open", 4},
      {"script", "x", "<p>seen</p><script>var hidden = 1;</script><STYLE>.hidden{}</STYLE><p>shown</p>", 5},
      {"entities", "x", "<p>fish&amp;chips caf&eacute; &#x4B;&#76;m &lt;tag&gt; one&nbsp;two &#0;</p>", 6},
      {"spaces", "x", "<p>alpha\u00a0beta\u2003gamma\u3000delta\u200bepsilon\tzeta\nEta</p>", 7},
      {"arabic", "تقرير السوق", "<p>كَتَبَ المُدِيرُ التقريـــر ـــ</p>", 8},
      {"dotted", "x", "<p>İstanbul 😀smile ΟΔΟΣ</p>", 9},
  };
  // Where two notes are found, the newer comes first: "gam ma" lists "spaces" (time 7), where both
  // words lie inside "gamma", before "blocks" (time 1). A tag ends at the first ">", even inside
  // quotes, so `b">` stays as text in "attr"; in "lone", "< than</p>" is dropped as one tag. An
  // unclosed "<open", `&eacute;` and `&#0;` stay as written. A lone tatweel folds to nothing,
  // which leaves no word to search for.
  const std::vector<FoundRow> rows = {
      {"bold", {"inline"}, "bold"},
      {"italic words", {"inline"}, "italic"},
      {"alphabeta", {}, ""},
      {"gamma", {"spaces"}, "gamma"},
      {"gam ma", {"spaces", "blocks"}, "gam"},
      {"xy", {}, ""},
      {"tail", {"attr"}, "tail"},
      {"\">", {"attr"}, "\">"},
      {"open", {"unclosed", "attr"}, "open"},
      {"than", {}, ""},
      {"less after", {"lone"}, "less"},
      {"hidden", {}, ""},
      {"seen shown", {"script"}, "seen"},
      {"fish&chips", {"entities"}, "fish&chips"},
      {"&eacute", {"entities"}, "&eacute"},
      {"klm <tag>", {"entities"}, "KLm"},
      {"one two", {"entities"}, "one"},
      {"onetwo", {}, ""},
      {"&#0;", {"entities"}, "&#0;"},
      {"alpha beta", {"spaces", "blocks"}, "alpha"},
      {"deltaepsilon", {}, ""},
      {"epsilon zeta eta", {"spaces"}, "epsilon"},
      {"كتب التقرير", {"arabic"}, "كَتَبَ"},
      {"سوق", {"arabic"}, "سوق"},
      {"ـ", {}, ""},
      {"stanbul", {"dotted"}, "stanbul"},
      {"😀", {"dotted"}, "😀"},
      {"οδος", {"dotted"}, "ΟΔΟΣ"},
  };
  expect_rows(notes, rows);
}

// The page's previews read notes from the same table (frontend/src/library/noteText.ts).
TEST(NoteSearch, ReadsTheTextThePreviewsShow) {
  std::ifstream in(std::string(TOVRIN_SOURCE_DIR) + "/frontend/src/library/fixtures/noteText.cases.json");
  // Ends the test here if the file cannot be opened, before the parser is given a bad stream.
  ASSERT_TRUE(in) << "the table of note texts is missing";
  const auto cases = nlohmann::json::parse(in);
  // Without a minimum, an empty table would pass with no text compared.
  ASSERT_GE(cases.size(), 10u);
  for (const auto& c : cases) {
    // Each case is a pair: the HTML at 0 and the text expected from it at 1.
    const auto html = c.at(0).get<std::string>();
    EXPECT_EQ(utf8_of(note_text(html)), c.at(1).get<std::string>()) << html;
  }
}

TEST(NoteSearch, CountsEveryNoteFoundWhileListingOnlyTheFirst) {
  std::vector<Note> many;
  // The time equals the index, so n4 is the newest and a limit of 2 must list n4 and n3 while the
  // total stays 5.
  for (int i = 0; i < 5; ++i) many.push_back({"n" + std::to_string(i), "x", "<p>lake</p>", double(i)});
  const auto outcome = run(many, "lake", 2);
  EXPECT_EQ(outcome.total, 5u);
  EXPECT_EQ(ids(many, "lake", 2), (std::vector<std::string>{"n4", "n3"}));
}

TEST(NoteSearch, PutsTitleMatchesFirstThenTheNewestTiesInTheOrderGiven) {
  EXPECT_EQ(
      ids({{"old", "x", "<p>river</p>", 1}, {"new", "x", "<p>river</p>", 5}, {"titled", "River walk", "<p>x</p>", 0}},
          "river"),
      (std::vector<std::string>{"titled", "new", "old"}));
  // Every seventh note holds the word in its title; times repeat every ten notes.
  std::vector<Note> many;
  // Titles match for i = 0, 7, 14, 21, 28 and 35, whose times are 0, 7, 4, 1, 8 and 5, giving n28,
  // n7, n35, n14, n21, n0. Of the rest, n9, n19, n29 and n39 share the top time 9 and keep their
  // given order.
  for (int i = 0; i < 40; ++i) {
    many.push_back({"n" + std::to_string(i), i % 7 ? "x" : "Lake house", "<p>lake</p>", double(i % 10)});
  }
  const auto all = ids(many, "lake", 40);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 10),
            (std::vector<std::string>{"n28", "n7", "n35", "n14", "n21", "n0", "n9", "n19", "n29", "n39"}));
  // A smaller limit must give the start of the full list. Limit 5 cuts within the title matches
  // and limit 8 cuts between notes tied on time 9.
  for (std::size_t limit : {1u, 5u, 8u}) {
    EXPECT_EQ(ids(many, "lake", limit), std::vector<std::string>(all.begin(), all.begin() + limit)) << limit;
  }
}

TEST(NoteSearch, ShowsTheWordsAsWrittenInTheNote) {
  struct Shown {
    const char* before;
    const char* match;
    const char* after;
  };
  const struct {
    Note note;
    const char* query;
    const char* matched;
    bool in_title;
    // Empty when the words are found in the title alone, since there is no place in the text to
    // show.
    std::optional<Shown> snippet;
  } cases[] = {
      {{"ar", "اجتماع", "<p>كَتَبَ المُدِيرُ التقريـــر</p>"}, "كتب", "كَتَبَ", false, Shown{"", "كَتَبَ", " المُدِيرُ التقريـــر"}},
      {{"en", "Meeting", "<p>The Budget for <b>next</b> year</p>"},
       "budget",
       "Budget",
       false,
       Shown{"The ", "Budget", " for next year"}},
      {{"t", "Weekly Plan", "<p>nothing</p>"}, "plan", "Plan", true, std::nullopt},
  };
  for (const auto& c : cases) {
    // `at(0)` throws when nothing is found, which fails the test instead of reading past the end.
    const auto found = run({c.note}, c.query).results.at(0);
    EXPECT_EQ(utf8_of(found.matched), c.matched) << c.query;
    EXPECT_EQ(found.in_title, c.in_title) << c.query;
    // Must stop the test on a mismatch, because the lines below dereference both snippets.
    ASSERT_EQ(found.snippet.has_value(), c.snippet.has_value()) << c.query;
    if (!c.snippet) continue;
    EXPECT_EQ(utf8_of(found.snippet->before), c.snippet->before) << c.query;
    EXPECT_EQ(utf8_of(found.snippet->match), c.snippet->match) << c.query;
    EXPECT_EQ(utf8_of(found.snippet->after), c.snippet->after) << c.query;
  }
}

// Checks that a match deep in a note is still mapped to its written form. With 508 letters and a
// space in front, "Target" covers offsets 509 to 514; with 509, "ΟΔΟΣ" covers 510 to 513.
TEST(NoteSearch, FindsWordsFarIntoALongNote) {
  const std::string a400(400, 'a');
  const std::string a508(508, 'a');
  const std::string a509(509, 'a');
  std::string arabic;
  // Each repeat is 7 UTF-16 units as written but 4 once the vowel marks are folded away, so
  // "Target" starts at 700 in the text and at 400 in the folded form.
  for (int i = 0; i < 100; ++i) arabic += "كَتَبَ ";
  std::string words;
  for (int i = 0; i < 600; ++i) words += "word ";
  const struct {
    std::string text;
    const char* query;
    const char* matched;
  } cases[] = {
      {a400 + " Target rest", "target", "Target"}, {a508 + " Target rest", "target", "Target"},
      {a509 + " ΟΔΟΣ rest", "οδος", "ΟΔΟΣ"},       {arabic + "Target", "target", "Target"},
      {words + "İstanbul كَتَبَ", "كتب", "كَتَبَ"},
  };
  for (const auto& c : cases) {
    const auto found = run({{"n", "x", "<p>" + c.text + "</p>"}}, c.query).results.at(0);
    EXPECT_EQ(utf8_of(found.matched), c.matched) << c.query;
    ASSERT_TRUE(found.snippet) << c.query;
    EXPECT_EQ(utf8_of(found.snippet->match), c.matched) << c.query;
  }
  std::string late = "<p>Early ";
  for (int i = 0; i < 300; ++i) late += "word ";
  late += "Late</p>";
  const std::vector<Note> note = {{"n", "Title", late}};
  EXPECT_EQ(matched(note, "late"), "Late");
  // "title" is found in the title alone, so the snippet must come from "late", which starts at
  // offset 1506 of the text. Nothing follows it, so `after` is empty and carries no ellipsis.
  const auto titled_late = run(note, "title late").results.at(0);
  ASSERT_TRUE(titled_late.snippet);
  EXPECT_EQ(utf8_of(titled_late.snippet->match), "Late");
  EXPECT_EQ(utf8_of(titled_late.snippet->after), "");
  EXPECT_FALSE(run(note, "title").results.at(0).snippet);
}

TEST(NoteSearch, CutsLongSnippetsAtSpaces) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "alpha ";
  text += "target ";
  for (int i = 0; i < 40; ++i) text += "omega ";
  // Drops the last space so that the text ends on a whole word.
  text.pop_back();
  const std::u16string wide = utf16_of(text);
  const std::size_t start = wide.find(u"target");
  // The range is in UTF-16 units with the end excluded: 20 times "alpha " puts "target" at 120, so
  // the call passes 120 and 126.
  const Snippet snippet = snippet_at(wide, start, start + 6);
  EXPECT_EQ(utf8_of(snippet.match), "target");
  EXPECT_TRUE(utf8_of(snippet.before).starts_with("…alpha")) << utf8_of(snippet.before);
  EXPECT_TRUE(utf8_of(snippet.after).ends_with("omega…")) << utf8_of(snippet.after);
  // Counted in UTF-16 units, where the ellipsis is one, so at most 40 units of text stand before
  // the match.
  EXPECT_LE(snippet.before.size(), 41u);
}

TEST(NoteSearch, FoldsTheSearchWordsAndDropsRepeats) {
  std::vector<std::string> words;
  // Repeats are judged after folding, so four written words become two, kept in the order of their
  // first appearance.
  for (const auto& w : search_words(utf16_of("  Plan  PLAN كَتَبَ كتب "))) words.push_back(utf8_of(w));
  EXPECT_EQ(words, (std::vector<std::string>{"plan", "كتب"}));
}

}  // namespace
}  // namespace tovrin::note_search
