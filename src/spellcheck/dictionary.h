#pragma once
// One loaded Hunspell checker. Words come and go as UTF-8; a dictionary in an 8-bit character set
// (its SET line, such as ISO8859-7) gets them in that set, since Hunspell compares bytes and would
// otherwise reject every word with a letter outside ASCII.
//
// Not thread-safe: used under the checkers lock, or by the loading thread before it is shared.
#include <iconv.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "spellcheck/spellcheck_state.h"

struct Hunhandle;

namespace tovrin::spellcheck {

// A one-way character-set conversion.
class Recoder {
 public:
  // Absent when iconv knows neither name.
  static std::optional<Recoder> open(const char* to, const char* from);
  Recoder(Recoder&& other) noexcept : cd_(other.cd_) { other.cd_ = reinterpret_cast<iconv_t>(-1); }
  Recoder(const Recoder&) = delete;
  Recoder& operator=(const Recoder&) = delete;
  Recoder& operator=(Recoder&& other) noexcept {
    std::swap(cd_, other.cd_);
    return *this;
  }
  ~Recoder();
  // Absent when the text has a character the target set cannot hold, or is malformed.
  std::optional<std::string> convert(std::string_view text);

 private:
  explicit Recoder(iconv_t cd) : cd_(cd) {}
  iconv_t cd_;
};

struct LoadedDictionary {
  // Creates the checker from the two files (affix file first). Hunspell itself reports nothing
  // about unreadable or malformed files; such a checker accepts little or nothing.
  static std::shared_ptr<LoadedDictionary> load(const std::filesystem::path& aff, const std::filesystem::path& dic);

  LoadedDictionary(const LoadedDictionary&) = delete;
  LoadedDictionary& operator=(const LoadedDictionary&) = delete;
  ~LoadedDictionary();

  // A word the dictionary's character set cannot hold is not in it: rejected.
  bool spell(std::string_view word);
  // Suggestions in UTF-8, in Hunspell's order; entries that are not valid UTF-8 are dropped.
  std::vector<std::string> suggest(std::string_view word);
  // Adds to the run-time word list; a word the character set cannot hold is left out.
  void add(std::string_view word);

  // The dictionary's declared character set, as Hunspell reports it.
  const std::string& encoding() const { return encoding_; }

 private:
  LoadedDictionary() = default;
  // The word as the checker takes it: NUL-terminated, in the dictionary's set.
  std::optional<std::string> to_dictionary(std::string_view word);

  Hunhandle* handle_ = nullptr;
  std::string encoding_;
  // Both set for an 8-bit dictionary, both absent for UTF-8 (or a set iconv does not know).
  std::optional<Recoder> to_dictionary_;
  std::optional<Recoder> from_dictionary_;
};

}  // namespace tovrin::spellcheck
