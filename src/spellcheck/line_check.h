#pragma once
// Checking lines of text for misspelt words, and suggestions. Lines are split into words with
// Unicode character properties; what is not prose (web and mail addresses, Windows paths, numbers,
// acronyms, ideographic text, very short and very long words) is left out; each word goes to the
// loaded checkers of its script. Ranges are UTF-16 code units from the line's start, the unit the
// front-end indexes its strings in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spellcheck/spellcheck_state.h"

namespace tovrin::spellcheck {

struct Misspelling {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  bool operator==(const Misspelling&) const = default;
};

struct WordCandidate {
  std::string text;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const WordCandidate&) const = default;
};

// Bytes [start, end) of the line's UTF-8 text whose words are not checked.
struct SkippedSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

enum class Script { Latin, Arabic, Cyrillic, Greek, Hebrew, Hangul, Other };

Script word_script(std::string_view word);
Script language_script(std::string_view code);

// Web addresses, Windows paths and mail addresses of the line, in the order found.
std::vector<SkippedSpan> skipped_spans(std::string_view line);

// The words of the line that are put to the checkers, in order.
std::vector<WordCandidate> word_candidates(std::string_view line);

// One list per line, in the order of the lines; each line takes the checkers lock by itself.
std::vector<std::vector<Misspelling>> check_lines(SpellcheckState& state, const std::vector<std::string>& codes,
                                                  const std::vector<std::string>& lines);
std::vector<Misspelling> check_line(SpellcheckState& state, const std::vector<std::string>& codes,
                                    std::string_view line);

// The suggestions of the requested loaded checkers of the word's script, merged in order
// without repeats. A word holding U+0000 gets none.
std::vector<std::string> suggest_word(SpellcheckState& state, const std::vector<std::string>& codes,
                                      std::string_view word);

}  // namespace tovrin::spellcheck
