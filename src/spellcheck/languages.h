#pragma once
// Loading languages into the spell-check state, their states, and the user's custom words.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "spellcheck/spellcheck_state.h"

namespace tovrin::spellcheck {

enum class LanguageState { Ready, NotLoaded, Unsupported };

// "ready", "notLoaded", "unsupported".
std::string_view to_string(LanguageState state);

// Loads the code's checker from <dir>/<code>.aff and .dic unless it is loaded already. Errors:
// "no dictionary for <code>" for a code outside the manifest, and the missing-files message when
// either file is not a readable regular file.
std::expected<void, std::string> ensure_language(SpellcheckState& state, const std::filesystem::path& dir,
                                                 std::string_view code);

LanguageState language_state(SpellcheckState& state, std::string_view code);

// Adds the words to every loaded checker and keeps them for checkers loaded later. Words are
// never taken back from a checker.
void set_custom_words(SpellcheckState& state, std::vector<std::string> words);

}  // namespace tovrin::spellcheck
