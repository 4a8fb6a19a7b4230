#pragma once
// Tiny Hunspell dictionaries written by a test into a scratch folder, named as the dictionaries
// folder names them (<code>.aff, <code>.dic).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovrin::spellcheck::test {

class TinyDictionaries {
 public:
  TinyDictionaries() {
    char pattern[] = "/tmp/tovrin-dicts-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~TinyDictionaries() {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

  // `encoding` is the SET line's value; the words are written as given, already in that set.
  void write(const std::string& code, const std::vector<std::string>& words,
             const std::string& encoding = "UTF-8") const {
    write_file(code + ".aff", "SET " + encoding + "\nTRY esianrtolcdugmphbyfvkwzxjq\n");
    std::string dic = std::to_string(words.size()) + "\n";
    for (const auto& w : words) dic += w + "\n";
    write_file(code + ".dic", dic);
  }

  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace tovrin::spellcheck::test
