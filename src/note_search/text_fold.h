#pragma once
// Text compared the way a reader sees it: lower-cased, with Arabic diacritics and the tatweel left
// out, so "كَتَبَ" equals "كتب" and "Plan" equals "plan". The page folds its quick-note filter the
// same way.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::note_search {

// Arabic short vowels, shadda, sukun, dagger alif, Quranic marks and the tatweel.
inline bool ignored_in_fold(char16_t c) {
  return c >= 0x0610 && c <= 0x06ED &&
         (c <= 0x061A || c == 0x0640 || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
          (c >= 0x06DF && c <= 0x06E8) || c >= 0x06EA);
}

std::u16string fold(std::u16string_view text);

// The words of a search, folded; blanks and repeats left out.
std::vector<std::u16string> search_words(std::u16string_view query);

struct Place {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Where the folded `length` units found at `at` in fold(text) lie in `text` itself, marks that
// follow the last letter included; none when `at` falls inside what one character folds to.
std::optional<Place> place_in(std::u16string_view text, std::size_t at, std::size_t length);

}  // namespace tovrin::note_search
