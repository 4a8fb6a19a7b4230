#include "spellcheck/languages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "spellcheck/dictionaries_folder.h"
#include "spellcheck/dictionary.h"
#include "spellcheck/manifest.h"

namespace tovrin::spellcheck {

namespace {

// A dictionary file counts only when it is a regular file that can be opened for reading: a
// folder or an unreadable file in its place would otherwise load as an empty checker that
// rejects every word.
bool is_readable_file(const std::filesystem::path& path) {
  // Non-blocking, so a named pipe in its place cannot stall the load.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

}  // namespace

std::string_view to_string(LanguageState state) {
  switch (state) {
    case LanguageState::Ready: return "ready";
    case LanguageState::NotLoaded: return "notLoaded";
    case LanguageState::Unsupported: return "unsupported";
  }
  return "unsupported";
}

std::expected<void, std::string> ensure_language(SpellcheckState& state, const std::filesystem::path& dir,
                                                 std::string_view code) {
  const std::string key(code);
  {
    std::lock_guard lock(state.dictionaries_mutex);
    if (state.dictionaries.contains(key)) return {};
  }
  if (!is_manifest_language(code)) return std::unexpected(fmt::format("no dictionary for {}", code));

  const auto aff = dictionary_file_path(dir, code, "aff");
  const auto dic = dictionary_file_path(dir, code, "dic");
  if (!is_readable_file(aff) || !is_readable_file(dic)) {
    return std::unexpected(fmt::format(
        "{} is listed in the manifest but its files are missing from {} - run scripts/fetch-dictionaries.py", code,
        dir.string()));
  }

  // Created with no lock held: a large dictionary takes a while, and checks go on meanwhile.
  auto dictionary = LoadedDictionary::load(aff, dic);
  {
    std::lock_guard lock(state.custom_words_mutex);
    for (const auto& word : state.custom_words) dictionary->add(word);
  }
  {
    std::lock_guard lock(state.dictionaries_mutex);
    // A load of the same code that finished first is replaced. Its checker is destroyed below,
    // after the lock: destroying may wait for another language's load.
    std::swap(state.dictionaries[key], dictionary);
  }
  dictionary.reset();
  return {};
}

LanguageState language_state(SpellcheckState& state, std::string_view code) {
  if (!is_manifest_language(code)) return LanguageState::Unsupported;
  std::lock_guard lock(state.dictionaries_mutex);
  return state.dictionaries.contains(std::string(code)) ? LanguageState::Ready : LanguageState::NotLoaded;
}

void set_custom_words(SpellcheckState& state, std::vector<std::string> words) {
  {
    std::lock_guard lock(state.dictionaries_mutex);
    for (auto& [code, dictionary] : state.dictionaries) {
      for (const auto& word : words) dictionary->add(word);
    }
  }
  std::lock_guard lock(state.custom_words_mutex);
  state.custom_words = std::move(words);
}

}  // namespace tovrin::spellcheck
