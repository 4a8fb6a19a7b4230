#include "spellcheck/line_check.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <optional>

#include "base/utf8.h"
#include "spellcheck/dictionary.h"

namespace tovrin::spellcheck {

namespace {

std::uint32_t utf16_units(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }

bool is_whitespace(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

bool is_number(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  const auto type = u_charType(static_cast<UChar32>(cp));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_apostrophe(char32_t cp) { return cp == U'\'' || cp == U'\u2019'; }

bool is_word_char(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '\'';
  }
  return cp == U'\u2019' || cp == U'\u0640' || u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC) ||
         is_number(cp);
}

bool is_upper(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_UPPERCASE);
}

// Kana and the CJK ideograph blocks: text a Hunspell checker cannot split into words.
bool is_kana_or_ideograph(char32_t cp) {
  return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF);
}

// The byte offset of the first whitespace character at or after `from`, or the line's end.
std::size_t whitespace_at_or_after(std::string_view line, std::size_t from) {
  for (std::size_t i = from; i < line.size();) {
    auto d = base::decode_utf8(line, i);
    if (is_whitespace(d.code_point)) return i;
    i += d.length;
  }
  return line.size();
}

constexpr std::array<std::string_view, 6> kSkippedPrefixes = {"http://", "https://", "www.", "mailto:", "C:\\", "\\\\"};

// The spans as sorted, disjoint byte ranges, so a word's test is a binary search however many
// addresses a line holds.
std::vector<SkippedSpan> merge_spans(std::vector<SkippedSpan> spans) {
  std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<SkippedSpan> merged;
  for (const auto& span : spans) {
    if (span.start >= span.end) continue;
    if (!merged.empty() && span.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, span.end);
    } else {
      merged.push_back(span);
    }
  }
  return merged;
}

bool in_span(const std::vector<SkippedSpan>& merged, std::size_t offset) {
  auto after = std::upper_bound(merged.begin(), merged.end(), offset,
                                [](std::size_t value, const SkippedSpan& span) { return value < span.start; });
  return after != merged.begin() && offset < std::prev(after)->end;
}

// The candidate made of line[begin, end), whose UTF-16 range is [u_begin, u_end); or nothing when
// the word is left out.
bool filter_word(std::string_view line, std::size_t begin, std::size_t end, std::uint32_t u_begin, std::uint32_t u_end,
                 const std::vector<SkippedSpan>& spans, WordCandidate& out) {
  // Apostrophes wrapping a word ('hello', or the quote marks around a quoted phrase) are quotation
  // marks, not part of the word; checked with them, every quoted word would be flagged.
  while (begin < end) {
    auto d = base::decode_utf8(line, begin);
    if (!is_apostrophe(d.code_point)) break;
    begin += d.length;
    ++u_begin;
  }
  while (end > begin) {
    if (line[end - 1] == '\'') {
      --end, --u_end;
    } else if (end - begin >= 3 && line.substr(end - 3, 3) == "\u2019") {
      end -= 3, --u_end;
    } else {
      break;
    }
  }
  if (begin == end) return false;
  if (in_span(spans, begin)) return false;

  std::size_t count = 0;
  bool all_upper = true;
  for (std::size_t i = begin; i < end;) {
    auto d = base::decode_utf8(line, i);
    if (is_number(d.code_point) || is_kana_or_ideograph(d.code_point)) return false;
    if (all_upper && !is_upper(d.code_point)) all_upper = false;
    ++count;
    i += d.length;
  }
  if (count < 2 || count > 24 || all_upper) return false;
  out.text.assign(line.substr(begin, end - begin));
  out.start = u_begin;
  out.end = u_end;
  return true;
}

struct ActiveChecker {
  Script script;
  LoadedDictionary* dictionary;
};

// The requested codes that have a loaded checker, in request order. Called with the checkers
// lock held.
std::vector<ActiveChecker> active_checkers(SpellcheckState& state, const std::vector<std::string>& codes) {
  std::vector<ActiveChecker> active;
  for (const auto& code : codes) {
    auto it = state.dictionaries.find(code);
    if (it != state.dictionaries.end()) active.push_back({language_script(code), it->second.get()});
  }
  return active;
}

// Misspelt when at least one checker of the word's script was asked and every one asked rejected it.
bool is_misspelled(std::string_view word, const std::vector<ActiveChecker>& checkers) {
  const Script script = word_script(word);
  bool rejected = false;
  for (const auto& checker : checkers) {
    if (checker.script != script) continue;
    if (checker.dictionary->spell(word)) return false;
    rejected = true;
  }
  return rejected;
}

}  // namespace

Script word_script(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    auto d = base::decode_utf8(word, i);
    const char32_t c = d.code_point;
    if (c >= 0x41 && c <= 0x24F) return Script::Latin;
    if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x1F00 && c <= 0x1FFF)) return Script::Greek;
    if (c >= 0x400 && c <= 0x52F) return Script::Cyrillic;
    if (c >= 0x590 && c <= 0x5FF) return Script::Hebrew;
    if ((c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0xFB50 && c <= 0xFEFF)) {
      return Script::Arabic;
    }
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0xAC00 && c <= 0xD7AF)) return Script::Hangul;
    i += d.length;
  }
  return Script::Other;
}

Script language_script(std::string_view code) {
  const auto primary = code.substr(0, code.find('-'));
  if (primary.size() != 2) return Script::Latin;
  if (primary == "ar") return Script::Arabic;
  if (primary == "he") return Script::Hebrew;
  if (primary == "ru" || primary == "uk") return Script::Cyrillic;
  if (primary == "el") return Script::Greek;
  if (primary == "ko") return Script::Hangul;
  return Script::Latin;
}

std::vector<SkippedSpan> skipped_spans(std::string_view line) {
  std::vector<SkippedSpan> spans;
  // Web addresses and paths, looked for at every character not already covered.
  std::size_t covered_until = 0;
  for (std::size_t i = 0; i < line.size();) {
    auto d = base::decode_utf8(line, i);
    if (i >= covered_until) {
      for (auto prefix : kSkippedPrefixes) {
        if (line.substr(i).starts_with(prefix)) {
          const std::size_t end = whitespace_at_or_after(line, i + prefix.size());
          spans.push_back({i, end});
          covered_until = end;
          break;
        }
      }
    }
    i += d.length;
  }
  // Mail addresses: the run without whitespace around each "@", when it has something on both
  // sides. One forward pass, so a long line full of "@" stays linear; the "@"s of one run give
  // one span.
  std::size_t run_start = 0;
  std::size_t next_whitespace = 0;
  std::optional<SkippedSpan> last_mail;
  for (std::size_t i = 0; i < line.size();) {
    auto d = base::decode_utf8(line, i);
    if (is_whitespace(d.code_point)) {
      run_start = i + d.length;
    } else if (d.code_point == '@') {
      if (next_whitespace <= i) next_whitespace = whitespace_at_or_after(line, i + 1);
      const SkippedSpan span{run_start, next_whitespace};
      if (i > span.start && span.end > i + 1 && !(last_mail && last_mail->start == span.start)) {
        spans.push_back(span);
        last_mail = span;
      }
    }
    i += d.length;
  }
  return spans;
}

std::vector<WordCandidate> word_candidates(std::string_view line) {
  const auto spans = merge_spans(skipped_spans(line));
  std::vector<WordCandidate> words;
  bool in_word = false;
  std::size_t word_begin = 0;
  std::uint32_t word_u_begin = 0;
  std::uint32_t u = 0;
  WordCandidate candidate;
  auto finish = [&](std::size_t end) {
    if (filter_word(line, word_begin, end, word_u_begin, u, spans, candidate)) words.push_back(std::move(candidate));
    in_word = false;
  };
  for (std::size_t i = 0; i < line.size();) {
    auto d = base::decode_utf8(line, i);
    if (is_word_char(d.code_point)) {
      if (!in_word) {
        in_word = true;
        word_begin = i;
        word_u_begin = u;
      }
    } else if (in_word) {
      finish(i);
    }
    u += utf16_units(d.code_point);
    i += d.length;
  }
  if (in_word) finish(line.size());
  return words;
}

std::vector<Misspelling> check_line(SpellcheckState& state, const std::vector<std::string>& codes,
                                    std::string_view line) {
  std::lock_guard lock(state.dictionaries_mutex);
  if (state.dictionaries.empty()) return {};
  const auto checkers = active_checkers(state, codes);
  // No requested language is loaded: no word could be judged.
  if (checkers.empty()) return {};
  std::vector<Misspelling> result;
  for (const auto& word : word_candidates(line)) {
    if (is_misspelled(word.text, checkers)) result.push_back({word.start, word.end});
  }
  return result;
}

std::vector<std::vector<Misspelling>> check_lines(SpellcheckState& state, const std::vector<std::string>& codes,
                                                  const std::vector<std::string>& lines) {
  std::vector<std::vector<Misspelling>> result;
  result.reserve(lines.size());
  for (const auto& line : lines) result.push_back(check_line(state, codes, line));
  return result;
}

std::vector<std::string> suggest_word(SpellcheckState& state, const std::vector<std::string>& codes,
                                      std::string_view word) {
  std::vector<std::string> result;
  if (word.find('\0') != std::string_view::npos) return result;
  std::lock_guard lock(state.dictionaries_mutex);
  const Script script = word_script(word);
  for (const auto& checker : active_checkers(state, codes)) {
    if (checker.script != script) continue;
    for (auto& suggestion : checker.dictionary->suggest(word)) {
      if (std::find(result.begin(), result.end(), suggestion) == result.end()) result.push_back(std::move(suggestion));
    }
  }
  return result;
}

}  // namespace tovrin::spellcheck
