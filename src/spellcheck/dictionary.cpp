#include "spellcheck/dictionary.h"

#include <hunspell/hunspell.h>

#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace tovrin::spellcheck {

namespace {

// Hunspell keeps one process-wide character table, counted up by every checker it creates and
// down by every one it destroys, without a lock of its own: two loads at once can allocate it
// twice or free it under a checker in use. Creating and destroying checkers therefore go one at a
// time. Checks do not take this lock, so they go on while a dictionary loads.
std::mutex& lifecycle_mutex() {
  // Never destroyed: checkers held by state that outlives function-local statics still need it.
  static auto* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

std::optional<Recoder> Recoder::open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return Recoder(cd);
}

Recoder::~Recoder() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

std::optional<std::string> Recoder::convert(std::string_view text) {
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
  std::string out(text.size() * 4 + 8, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      if (errno != E2BIG) return std::nullopt;  // EILSEQ, EINVAL: not representable or malformed
      const std::size_t used = out.size() - out_left;
      out.resize(out.size() * 2);
      out_ptr = out.data() + used;
      out_left = out.size() - used;
    }
  }
  out.resize(out.size() - out_left);
  return out;
}

std::shared_ptr<LoadedDictionary> LoadedDictionary::load(const std::filesystem::path& aff,
                                                         const std::filesystem::path& dic) {
  std::shared_ptr<LoadedDictionary> dictionary(new LoadedDictionary());
  {
    std::lock_guard lock(lifecycle_mutex());
    dictionary->handle_ = Hunspell_create(aff.c_str(), dic.c_str());
  }
  const char* encoding = Hunspell_get_dic_encoding(dictionary->handle_);
  dictionary->encoding_ = encoding ? encoding : "";
  const bool utf8 =
      strcasecmp(dictionary->encoding_.c_str(), "UTF-8") == 0 || strcasecmp(dictionary->encoding_.c_str(), "UTF8") == 0;
  if (!utf8 && !dictionary->encoding_.empty()) {
    dictionary->to_dictionary_ = Recoder::open(dictionary->encoding_.c_str(), "UTF-8");
    dictionary->from_dictionary_ = Recoder::open("UTF-8", dictionary->encoding_.c_str());
    // A set iconv does not know: words go over unchanged, as they would without conversion.
    if (!dictionary->to_dictionary_ || !dictionary->from_dictionary_) {
      dictionary->to_dictionary_.reset();
      dictionary->from_dictionary_.reset();
    }
  }
  return dictionary;
}

LoadedDictionary::~LoadedDictionary() {
  if (!handle_) return;
  std::lock_guard lock(lifecycle_mutex());
  Hunspell_destroy(handle_);
}

std::optional<std::string> LoadedDictionary::to_dictionary(std::string_view word) {
  if (word.find('\0') != std::string_view::npos) return std::nullopt;  // cannot cross the C interface
  if (!to_dictionary_) return std::string(word);
  auto converted = to_dictionary_->convert(word);
  // A NUL produced by the conversion would cut the word short.
  if (converted && converted->find('\0') != std::string::npos) return std::nullopt;
  return converted;
}

bool LoadedDictionary::spell(std::string_view word) {
  auto text = to_dictionary(word);
  if (!text) return false;
  return Hunspell_spell(handle_, text->c_str()) != 0;
}

std::vector<std::string> LoadedDictionary::suggest(std::string_view word) {
  std::vector<std::string> result;
  auto text = to_dictionary(word);
  if (!text) return result;
  char** list = nullptr;
  const int count = Hunspell_suggest(handle_, &list, text->c_str());
  if (count > 0 && list) {
    for (int i = 0; i < count; ++i) {
      if (!list[i]) continue;
      std::string entry(list[i]);
      if (from_dictionary_) {
        auto converted = from_dictionary_->convert(entry);
        if (!converted) continue;
        entry = std::move(*converted);
      }
      if (base::is_valid_utf8(entry)) result.push_back(std::move(entry));
    }
  }
  if (list) Hunspell_free_list(handle_, &list, count);
  return result;
}

void LoadedDictionary::add(std::string_view word) {
  auto text = to_dictionary(word);
  if (!text) return;
  Hunspell_add(handle_, text->c_str());
}

}  // namespace tovrin::spellcheck
