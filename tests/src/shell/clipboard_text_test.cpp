#include "shell/clipboard_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovrin::shell {
namespace {

TEST(TextTarget, TakesTheBestTextTargetOffered) {
  struct Case {
    std::vector<std::string> offered;
    std::string_view expected;
  };
  const Case cases[] = {
      // A terminal or xclip: one target.
      {{"TARGETS", "UTF8_STRING"}, "UTF8_STRING"},
      {{"TARGETS", "STRING"}, "STRING"},
      {{"TARGETS", "TEXT"}, "TEXT"},
      {{"TARGETS", "text/plain"}, "text/plain"},
      {{"TARGETS", "COMPOUND_TEXT"}, "COMPOUND_TEXT"},
      // GTK and browsers offer them all: the one that says UTF-8 wins over STRING's Latin-1.
      {{"TIMESTAMP", "STRING", "TEXT", "UTF8_STRING", "text/plain;charset=utf-8"}, "UTF8_STRING"},
      {{"TIMESTAMP", "STRING", "TEXT", "text/plain;charset=utf-8"}, "text/plain;charset=utf-8"},
      {{"STRING", "UTF8_STRING", "text/html"}, "UTF8_STRING"},
      // The bare MIME name holds UTF-8 as Linux programs write it: before STRING, after the UTF-8 names.
      {{"STRING", "TEXT", "text/plain"}, "text/plain"},
      {{"text/plain", "UTF8_STRING"}, "UTF8_STRING"},
      {{"image/png", "text/html"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_target(c.offered), c.expected) << testing::PrintToString(c.offered);
}

TEST(HtmlTarget, OnlyHtmlItself) {
  const std::vector<std::string> browser = {"UTF8_STRING", "text/html", "text/plain"};
  const std::vector<std::string> terminal = {"UTF8_STRING", "STRING"};
  EXPECT_EQ(html_target(browser), "text/html");
  EXPECT_EQ(html_target(terminal), "");
}

TEST(ClipboardText, ValidUtf8StaysElseLatin1) {
  struct Case {
    std::string bytes, expected;
  };
  const Case cases[] = {
      {"caf\xC3\xA9 \xE2\x98\x83", "caf\xC3\xA9 \xE2\x98\x83"},
      // Arabic, a dash and an emoji, with CR LF line ends, which the editor reads as line ends.
      {"\xD9\x85\xD8\xB1\r\n\xE2\x80\x93 \xF0\x9F\x98\x80\r\n",
       "\xD9\x85\xD8\xB1\r\n\xE2\x80\x93 \xF0\x9F\x98\x80\r\n"},
      // A UTF-8 sequence cut short is no UTF-8: the whole is Latin-1.
      {"caf\xC3", "caf\xC3\x83"},
      // STRING holds Latin-1: é is one byte there.
      {"caf\xE9", "caf\xC3\xA9"},
      {"\xFF\xFE", "\xC3\xBF\xC3\xBE"},
      {std::string("nul at the end\0\0", 16), "nul at the end"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clipboard_text(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(ClipboardHtml, Utf16WithItsMarkAndUtf8Without) {
  struct Case {
    std::string bytes, expected;
  };
  const Case cases[] = {
      {std::string("\xFF\xFE<\0b\0>\0\xE9\0", 10), "<b>\xC3\xA9"},
      {std::string("\xFE\xFF\0<\0b\0>\0\xE9", 10), "<b>\xC3\xA9"},
      // A terminating NUL and an odd last byte are not text.
      {std::string("\xFF\xFEh\0i\0\0\0\x41", 9), "hi"},
      {"<p>caf\xC3\xA9</p>", "<p>caf\xC3\xA9</p>"},
      {"<p>caf\xE9</p>", "<p>caf\xC3\xA9</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(clipboard_html(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace tovrin::shell
