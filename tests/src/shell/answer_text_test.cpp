#include "shell/answer_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tovrin::shell {
namespace {

std::string library_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Whatever the answer holds, its text is the library's, byte for byte.
TEST(AnswerText, WritesWhatTheLibraryWrites) {
  const std::string strings[] = {
      "",
      "<p class=\"x\">caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80</p>",
      "\b\f\n\r\t\x01\x1f\x7f \\ / \"",
      std::string("nul\0inside", 10),
      "\xC3",                   // cut short at the end
      "a\xC3(b",                // a lead without its continuation
      "\xE0\x80\xAF",           // overlong
      "\xED\xA0\x80",           // a surrogate
      "\xF4\x90\x80\x80",       // past U+10FFFF
      "\xF0\x9F\x98",           // cut short in four
      "ok \x80 then \xFF end",  // stray bytes among text
      "\xEF\xBF\xBD kept",
  };
  for (const auto& text : strings) {
    EXPECT_EQ(answer_text(json(text)), library_text(json(text))) << text;
    json record = json::object();
    record[text] = json::array({text, 1, -2, 3.5, 1e300, true, nullptr, json::object(), json::array()});
    EXPECT_EQ(answer_text(record), library_text(record)) << text;
  }
  json sections = json::array();
  for (int s = 0; s < 3; ++s) {
    json pages = json::array();
    for (int p = 0; p < 3; ++p)
      pages.push_back({{"title", "T\"" + std::to_string(p)}, {"html", "<p>\n</p>"}, {"level", p}});
    sections.push_back({{"name", "S"}, {"pages", pages}, {"unreadable", nullptr}});
  }
  EXPECT_EQ(answer_text(sections), library_text(sections));
  EXPECT_EQ(answer_text(json::binary({1, 2, 3})), library_text(json::binary({1, 2, 3})));
  EXPECT_EQ(answer_text(json(std::uint64_t{18446744073709551615u})), "18446744073709551615");
}

// Random bytes, mostly text with every kind of broken and escaped byte among it.
TEST(AnswerText, RandomTextIsWrittenAsTheLibraryWritesIt) {
  std::mt19937 random(7);
  const std::string pieces[] = {
      "a",    "<p>",  "\"",           "\\",   "\n",      "\x1b", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xC3", "\x80", "\xED\xA0\x80", "\xF8", "\xE2\x82"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    ASSERT_EQ(answer_text(json::array({text})), library_text(json::array({text}))) << text;
  }
}

}  // namespace
}  // namespace tovrin::shell
