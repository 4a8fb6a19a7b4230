// Fuzz target: math runs in text form through the lexer, the parser and the MathML writer. Besides
// crashes it checks that every output is valid UTF-8 and well-formed markup: tags balance, and
// text holds no bare '<', '>' or '&' other than the three entities the writer makes.
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "html/page/math/lexer.h"
#include "html/page/math/math.h"
#include "tools/mathml-render/math_items_text.h"

namespace {

// Aborting is what makes libFuzzer record the input as a failure. The precision in the format
// bounds the print, as a string_view need not end in NUL.
[[noreturn]] void fail(const char* what, std::string_view markup) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(markup.size()), markup.data());
  std::abort();
}

void check_utf8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  std::int64_t i = 0;
  const std::int64_t n = static_cast<std::int64_t>(s.size());
  while (i < n) {
    UChar32 c;
    // U8_NEXT moves `i` past the sequence it reads and leaves `c` negative when that is
    // ill-formed.
    U8_NEXT(bytes, i, n, c);
    if (c < 0) fail("output is not valid UTF-8", s);
  }
}

// One pass with a stack of open element names, which are views into `s`: "<mi>x</mi>" pushes "mi",
// then the end tag must match the top and pops it.
void check_markup(std::string_view s) {
  std::vector<std::string_view> open;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // A tag's own '>' never gets here, since `i` jumps past it below.
    if (c == '>') fail("bare '>' in text", s);
    if (c == '&') {
      std::string_view rest = s.substr(i);
      if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;")) {
        fail("bare '&' in text", s);
      }
      // Only the '&' is stepped over; the rest of the entity then passes as plain text.
      ++i;
      continue;
    }
    if (c != '<') {
      ++i;
      continue;
    }
    const std::size_t close = s.find('>', i);
    if (close == std::string_view::npos) fail("unclosed tag", s);
    std::string_view tag = s.substr(i + 1, close - i - 1);
    if (tag.find('<') != std::string_view::npos) fail("'<' inside a tag", s);
    i = close + 1;
    if (tag.starts_with('/')) {
      if (open.empty() || open.back() != tag.substr(1)) fail("end tag does not match", s);
      open.pop_back();
    } else if (!tag.ends_with('/')) {
      // The name ends at the first space; without one, find gives npos and substr keeps the whole
      // tag.
      open.push_back(tag.substr(0, tag.find(' ')));
    }
  }
  if (!open.empty()) fail("element left open", s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto items = tovrin::html::math::parse_math_items_text(input);
  if (!items) return 0;
  auto nodes = tovrin::html::math::parse_math(tovrin::html::math::tokenize_math(std::move(*items)));
  if (!nodes) {
    check_utf8(nodes.error().message);
    return 0;
  }
  // The input's length picks the flag, so both values get run: 7 bytes pass true, 8 pass false.
  auto markup = tovrin::html::math::render_math(std::move(*nodes), size % 2 == 1);
  if (!markup) return 0;
  check_utf8(*markup);
  check_markup(*markup);
  return 0;
}
