#include "base/utf8.h"

#include <gtest/gtest.h>

namespace tovrin::base {
namespace {

// One U+FFFD for each broken run, as a web page's TextDecoder gives: the expected texts were taken
// from TextDecoder once.
TEST(Utf8, MalformedSequencesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", true, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", true, r},               // U+FFFD itself is kept as it is
      {"\xED\x9F\xBF", true, "\xED\x9F\xBF"},  // the last character before the surrogates
      // cut short: by the end of the text, by a plain byte, by the start of another character
      {"a\xC3", false, "a" + r},
      {"\xC3x", false, r + "x"},
      {"end\xE2\x82", false, "end" + r},
      {"\xE2\x82x", false, r + "x"},
      {"\xE0\xA0", false, r},
      {"\xF0\x9F\x98", false, r},
      {"\xF0\x9F\x98"
       "A",
       false, r + "A"},
      {"\xF0\x9F\xC3\xA9", false, r + "\xC3\xA9"},
      {"\xF4\x8F\xBF", false, r},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF"
       "A",
       false, r + r + r + r + "A"},
      // never a character: each byte on its own
      {"\xC0\xAF", false, r + r},                  // overlong "/"
      {"\xE0\x80\xAF", false, r + r + r},          // overlong "/" in three bytes
      {"\xF0\x80\x80\xAF", false, r + r + r + r},  // and in four
      {"\xED\xA0\x80", false, r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false, r + r + r + r},  // a byte that starts nothing, with what follows it
      {"a\xFF"
       "b",
       false, "a" + r + "b"},
      {"\xFE\xFF", false, r + r},
      {"a\x80"
       "b",
       false, "a" + r + "b"},  // a lone continuation byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(is_valid_utf8(c.input), c.valid);
    EXPECT_EQ(lossy_utf8(c.input), c.lossy);
    EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.input)));
  }
}

TEST(Utf8, DecodingStepsOverWholeCharacters) {
  // A character cut short is one step over its whole run.
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xFF\xF0\x9F\x98Z";
  std::vector<std::pair<char32_t, std::size_t>> seen;
  for (std::size_t i = 0; i < text.size();) {
    auto d = decode_utf8(text, i);
    seen.emplace_back(d.code_point, d.length);
    i += d.length;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<char32_t, std::size_t>>{
                      {'a', 1}, {0xE9, 2}, {0x1F600, 4}, {0xFFFD, 1}, {0xFFFD, 3}, {'Z', 1}}));
}

TEST(Utf8, APrefixNeverEndsInsideACharacter) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a, é (2 bytes), 😀 (4 bytes), z
  const struct {
    std::size_t limit;
    std::string_view kept;
  } cases[] = {
      {0, ""},
      {1, "a"},
      {2, "a"},
      {3, "a\xC3\xA9"},
      {4, "a\xC3\xA9"},
      {6, "a\xC3\xA9"},
      {7, "a\xC3\xA9\xF0\x9F\x98\x80"},
      {8, text},
      {100, text},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_prefix(text, c.limit), c.kept) << c.limit;
}

}  // namespace
}  // namespace tovrin::base
