#pragma once
// The spell checker's managed state: the user's custom words and the loaded dictionaries, each
// under its own lock, shared for the life of the process.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovrin::spellcheck {

struct LoadedDictionary;

struct SpellcheckState {
  std::mutex custom_words_mutex;
  std::vector<std::string> custom_words;
  std::mutex dictionaries_mutex;
  std::map<std::string, std::shared_ptr<LoadedDictionary>> dictionaries;
};

}  // namespace tovrin::spellcheck
