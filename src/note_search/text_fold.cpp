#include "note_search/text_fold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "note_search/note_text.h"

namespace tovrin::note_search {

namespace {

// Arabic letters have no case: a word of them and ASCII folds without ICU.
bool folds_plainly(char16_t c) { return c < 0x80 || (c >= 0x0600 && c <= 0x06FF); }

// Lower-cased with ICU's root rules, as the page's toLowerCase: "İ" becomes two units, a final
// capital sigma becomes "ς".
std::u16string lower(std::u16string_view text) {
  std::u16string out(text.size() + text.size() / 4 + 4, u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                        static_cast<int32_t>(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    // Lower-casing cannot fail on text whose room is known; keep the text as it was if it does.
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
}

// How many units one unit of a text lower-cases to, as fold() counts it.
std::size_t folded_length(char16_t unit) {
  if (folds_plainly(unit)) return 1;
  return lower(std::u16string_view(&unit, 1)).size();
}

}  // namespace

// Word by word: lower-casing looks at a letter's neighbours only within its word (a final sigma),
// so folding each word alone gives what folding the whole text gives.
std::u16string fold(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::u16string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_space(text[at])) {
      out.push_back(text[at++]);
      continue;
    }
    std::size_t end = at;
    bool plain = true;
    for (; end < text.size() && !is_space(text[end]); ++end) plain = plain && folds_plainly(text[end]);
    kept.clear();
    for (std::size_t i = at; i < end; ++i) {
      const char16_t c = text[i];
      if (ignored_in_fold(c)) continue;
      kept.push_back(plain && c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
    }
    out.append(plain ? kept : lower(kept));
    at = end;
  }
  return out;
}

std::vector<std::u16string> search_words(std::u16string_view query) {
  const std::u16string folded = fold(query);
  std::vector<std::u16string> words;
  std::size_t at = 0;
  while (at < folded.size()) {
    if (is_space(folded[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < folded.size() && !is_space(folded[end])) ++end;
    std::u16string word = folded.substr(at, end - at);
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    at = end;
  }
  return words;
}

std::optional<Place> place_in(std::u16string_view text, std::size_t at, std::size_t length) {
  std::size_t units = 0;
  std::size_t start = std::u16string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ignored_in_fold(text[i])) continue;
    if (units == at) start = i;
    units += folded_length(text[i]);
    if (start != std::u16string_view::npos && units >= at + length) {
      std::size_t end = i + 1;
      while (end < text.size() && ignored_in_fold(text[end])) ++end;
      return Place{start, end};
    }
  }
  return std::nullopt;
}

}  // namespace tovrin::note_search
