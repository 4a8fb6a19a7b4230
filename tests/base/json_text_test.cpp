/*
 * Checks append_quoted against a table of inputs. Its control argument picks how control
 * characters with no short escape are written: four hex digits for Json, the shortest hex in
 * braces for Braced.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

namespace tovrin::base {
namespace {

TEST(JsonText, EscapesWhatAStringLiteralCannotHold) {
  struct Case {
    std::string input;
    ControlEscape control;
    std::string quoted;
  } cases[] = {
      {"plain \xC3\xA9", ControlEscape::Json, "\"plain \xC3\xA9\""},
      {"a\"b\\c", ControlEscape::Json, R"("a\"b\\c")"},
      {"\n\r\t\b\f", ControlEscape::Json, R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f\0", 3), ControlEscape::Json, R"("\u0001\u001f\u0000")"},
      {"\n\r\t\b\f", ControlEscape::Braced, R"("\n\r\t\u{8}\u{c}")"},
      {std::string("\x01\x1f\0", 3), ControlEscape::Braced, R"("\u{1}\u{1f}\u{0}")"},
      {"\x7f", ControlEscape::Json, "\"\x7f\""},
  };
  for (const auto& c : cases) {
    // Starting from a bracket shows that the text is appended and what out already held stays.
    std::string out = "[";
    append_quoted(out, c.input, c.control);
    EXPECT_EQ(out, "[" + c.quoted) << c.input;
  }
}

}  // namespace
}  // namespace tovrin::base
