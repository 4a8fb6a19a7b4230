// Splitting lines into the words that are put to the checkers; no dictionary needed.
#include <gtest/gtest.h>

#include "spellcheck/line_check.h"

namespace tovrin::spellcheck {
namespace {

// Turns the words into one string such as `[hello 1-6][said 8-12]`, so a single comparison covers
// text, positions and order, and a failure prints both sides readably.
std::string describe(const std::vector<WordCandidate>& words) {
  std::string out;
  for (const auto& w : words) out += "[" + w.text + " " + std::to_string(w.start) + "-" + std::to_string(w.end) + "]";
  return out;
}

// Positions in `expected` are UTF-16 units, with the start included and the end not.
struct SplitCase {
  const char* name;
  std::string line;
  std::vector<WordCandidate> expected;
};

TEST(WordCandidates, SplitFilterAndCountUtf16) {
  // These lie on either side of the length limit: a word of 24 letters is kept and one of 25 is
  // dropped.
  const std::string letters24(24, 'q'), letters25(25, 'q');
  const SplitCase cases[] = {
      {"apostrophes inside words", "Don't rock'n'roll", {{"Don't", 0, 5}, {"rock'n'roll", 6, 17}}},
      {"curly apostrophe inside", "don\u2019t", {{"don\u2019t", 0, 5}}},
      {"straight quotes around a word", "'hello' said", {{"hello", 1, 6}, {"said", 8, 12}}},
      {"curly quotes around a word", "\u2018hello\u2019 x", {{"hello", 1, 6}}},
      {"quoted phrase", "'helo world'", {{"helo", 1, 5}, {"world", 6, 11}}},
      {"only apostrophes", "'' \u2019\u2019", {}},
      {"one letter and two letters", "a ab", {{"ab", 2, 4}}},
      {"24 and 25 letters", letters24 + " " + letters25, {{letters24, 0, 24}}},
      {"acronyms", "NASA \u00C9COLE NASA's 'NASA'", {{"NASA's", 11, 17}}},
      {"decomposed accent ends the word", "cafe\u0301 ok", {{"cafe", 0, 4}, {"ok", 6, 8}}},
      {"numbers", "abc123 x2 \u0661\u0662ab \u2163th", {}},
      {"kana and ideographs", "\u6F22\u5B57 \u65E5\u672Ctext \u3072\u3089\u304C\u306A", {}},
      {"emoji before a word", "\U0001F600\U0001F600 helo", {{"helo", 5, 9}}},
      {"emoji between words", "ab\U0001F600cd", {{"ab", 0, 2}, {"cd", 4, 6}}},
      {"two-byte letters count one unit", "\u00E9t\u00E9 x\u00E8s", {{"\u00E9t\u00E9", 0, 3}, {"x\u00E8s", 4, 7}}},
      {"tatweel is a word character", "\u0643\u0640\u062A\u0627\u0628", {{"\u0643\u0640\u062A\u0627\u0628", 0, 5}}},
      {"web addresses",
       "see https://exmaple.com/path and www.foo.bar ok",
       {{"see", 0, 3}, {"and", 29, 32}, {"ok", 45, 47}}},
      {"http address up to the next whitespace", "http://a.b/c,d e\u00A0ok", {{"ok", 17, 19}}},
      {"letters glued to http://", "xyzhttp://foo.bar baz", {{"xyzhttp", 0, 7}, {"baz", 18, 21}}},
      {"mailto", "mailto:someone@x.y fine", {{"fine", 19, 23}}},
      {"mail address", "mail jdoe@example.com now", {{"mail", 0, 4}, {"now", 22, 25}}},
      {"lone at sign", "ab @ cd", {{"ab", 0, 2}, {"cd", 5, 7}}},
      {"word ending in at sign", "end@ of", {{"end", 0, 3}, {"of", 5, 7}}},
      {"C drive path", "C:\\Users\\fooo bar", {{"bar", 14, 17}}},
      {"UNC path", "\\\\server\\share word", {{"word", 15, 19}}},
      {"D drive path is prose", "D:\\Users\\fooo", {{"Users", 3, 8}, {"fooo", 9, 13}}},
      {"lower-case c drive is prose", "c:\\Users", {{"Users", 3, 8}}},
      {"no-break space separates words", "ab\u00A0cd", {{"ab", 0, 2}, {"cd", 3, 5}}},
      {"empty line", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(word_candidates(c.line)), describe(c.expected)) << c.name;
  }
}

TEST(SkippedSpans, AddressesAndPathsInOrderFound) {
  // Writes each span as `[start,end)` in the order skipped_spans returns them, without sorting or
  // merging, so repeats stay visible to the expectations.
  auto spans = [](std::string_view line) {
    std::string out;
    for (const auto& span : skipped_spans(line))
      out += "[" + std::to_string(span.start) + "," + std::to_string(span.end) + ")";
    return out;
  };
  EXPECT_EQ(spans("go www.a.b now"), "[3,10)");
  EXPECT_EQ(spans("xhttp://a\u2003b"), "[1,9)") << "an em space ends the address";
  EXPECT_EQ(spans("https://a.b/c"), "[0,13)") << "one span: the http:// inside https:// is covered";
  EXPECT_EQ(spans("a@b@c d@e"), "[0,5)[6,9)") << "the @s of one run give one span";
  // Spans may overlap or repeat, so code that uses them must not count on separate ranges.
  EXPECT_EQ(spans("mailto:x@y.z"), "[0,12)[0,12)") << "found once as an address, once as mail";
  // An @ needs text on both sides: alone, at the end of a run or at its start it gives no span.
  EXPECT_EQ(spans("@ a@ @b"), "");
  EXPECT_EQ(spans("C:\\x \\\\s\\t"), "[0,4)[5,10)");
}

TEST(Scripts, WordScriptIsTheFirstCharacterInTheTable) {
  // Characters outside the table are passed over until one is found in it: U+1E00 alone gives
  // Other, but with an A after it the word is Latin, and an apostrophe before a Cyrillic letter
  // does not count. A word with no such character at all is Other.
  const std::pair<const char*, Script> cases[] = {
      {"hello", Script::Latin},
      {"\u00C9cole", Script::Latin},
      {"\u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", Script::Greek},
      {"\u1FE5\u03B1", Script::Greek},
      {"\u043F\u0440\u0438\u0432\u0435\u0442", Script::Cyrillic},
      {"\u05E9\u05DC\u05D5\u05DD", Script::Hebrew},
      {"\u0645\u0631\u062D\u0628\u0627", Script::Arabic},
      {"\uFEFB", Script::Arabic},
      {"\uD55C\uAD6D\uC5B4", Script::Hangul},
      {"\u1E00\u1E01\u1E02", Script::Other},
      {"\u0E44\u0E17\u0E22", Script::Other},
      {"\u1E00A", Script::Latin},
      {"'\u043F", Script::Cyrillic},
  };
  for (const auto& [word, script] : cases) EXPECT_EQ(word_script(word), script) << word;
}

TEST(Scripts, LanguageScriptGoesByThePrimaryCode) {
  // The part before the hyphen decides, so ar-EG goes with ar. It must match whole and in lower
  // case: `ara` and `AR` are not Arabic but fall back to Latin, which is also the answer for en-US
  // and pt-BR.
  const std::pair<const char*, Script> cases[] = {
      {"ar", Script::Arabic},   {"ar-EG", Script::Arabic}, {"he", Script::Hebrew}, {"ru", Script::Cyrillic},
      {"uk", Script::Cyrillic}, {"el", Script::Greek},     {"ko", Script::Hangul}, {"en-US", Script::Latin},
      {"pt-BR", Script::Latin}, {"ara", Script::Latin},    {"", Script::Latin},    {"AR", Script::Latin},
  };
  for (const auto& [code, script] : cases) EXPECT_EQ(language_script(code), script) << code;
}

}  // namespace
}  // namespace tovrin::spellcheck
