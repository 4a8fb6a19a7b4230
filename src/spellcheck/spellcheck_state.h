#pragma once
// The spell checker's managed state: the user's custom words and the loaded dictionaries, each
// under its own lock, shared for the life of the process.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/once_cell.h"

namespace tovrin::spellcheck {

struct LoadedDictionary;

// The dictionaries folder recorded by the window set-up (or by a tool) before the first command.
struct DictionariesFolder : OnceCell<std::filesystem::path> {};

struct SpellcheckState {
  std::mutex custom_words_mutex;
  std::vector<std::string> custom_words;
  std::mutex dictionaries_mutex;
  std::map<std::string, std::shared_ptr<LoadedDictionary>> dictionaries;
};

}  // namespace tovrin::spellcheck
