/*
 * Holds the UTF-8 helpers to one rule for bytes that cannot be decoded: each of them counts as one
 * U+FFFD and one byte of progress.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(Utf8, MalformedSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string input;
    bool valid;
    // One EF BF BD is due per undecodable byte, not per broken sequence: the cut-short E2 82 gives
    // two.
    std::string lossy;
  } cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", true, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},  // U+FFFD itself is kept as it is
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},                                                                            // a byte that starts nothing
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"end\xE2\x82", false, "end\xEF\xBF\xBD\xEF\xBF\xBD"},                            // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(is_valid_utf8(c.input), c.valid);
    EXPECT_EQ(lossy_utf8(c.input), c.lossy);
    EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.input)));
  }
}

TEST(Utf8, DecodingStepsOverWholeCharacters) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xFF";
  std::vector<std::pair<char32_t, std::size_t>> seen;
  // The step is the length the decoder reports, so a length of 0 would loop forever. The offsets
  // run 0, 1, 3, 7 and end at 8.
  for (std::size_t i = 0; i < text.size();) {
    auto d = decode_utf8(text, i);
    seen.emplace_back(d.code_point, d.length);
    i += d.length;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<char32_t, std::size_t>>{{'a', 1}, {0xE9, 2}, {0x1F600, 4}, {0xFFFD, 1}}));
}

}  // namespace
}  // namespace tovrin
