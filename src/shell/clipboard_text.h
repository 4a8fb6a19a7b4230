#pragma once
// Text and HTML on the desktop's clipboard as other programs put them there: which of the offered
// targets to ask for, and their bytes made into UTF-8. Terminals, xclip and older X programs offer
// text only as UTF8_STRING, STRING or TEXT; browsers offer HTML, some of them in UTF-16.
#include <span>
#include <string>
#include <string_view>

namespace tovrin::shell {

// The text target to ask for among those offered (names of X atoms), or "" when none holds text.
std::string_view text_target(std::span<const std::string> offered);

// "text/html" when it is offered, else "".
std::string_view html_target(std::span<const std::string> offered);

// A text target's bytes as UTF-8: as they are when they are valid UTF-8 (what nearly every program
// sends, whatever the target's name), else as Latin-1, the encoding of STRING. Trailing NULs, which
// some programs count in, are left out.
std::string clipboard_text(std::string_view bytes);

// HTML's bytes as UTF-8: UTF-16 when they start with its byte-order mark, else as text.
std::string clipboard_html(std::string_view bytes);

}  // namespace tovrin::shell
