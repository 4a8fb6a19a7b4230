#pragma once
// A note's text as a reader sees it, out of its HTML: tags dropped (a block's tags leave a space),
// script and style left out, entities decoded, every run of white space one space, none at either
// end. The page's note previews read notes the same way, so a search finds what the list shows.
// Texts are UTF-16, as the page counts characters: snippets are cut where the page would cut them.
#include <string>
#include <string_view>

namespace tovrin::note_search {

std::u16string utf16_of(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf8_of(std::u16string_view utf16);

// White space as the page's `\s` means it.
inline bool is_space(char16_t c) {
  if (c == u' ' || (c >= 9 && c <= 13)) return true;
  if (c < 0xA0) return false;
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::u16string note_text(std::string_view html);

}  // namespace tovrin::note_search
