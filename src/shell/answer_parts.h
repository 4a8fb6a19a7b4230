#pragma once
// Large answers handed over in parts. WebKit reads a scheme's answer 8 KB at a time, each read a
// round trip between the processes, so one large answer crawls; parts that the page fetches side by
// side arrive about twice as fast. The first part answers the call, with a header that names the
// rest; the page asks for those at "ipc://localhost/.answer/<token>/<index>" (page_bridge.js).
#include <glib.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::shell {

// Answers up to this size go whole; larger ones go in parts of at least kAnswerPartBytes, at most
// kMaxAnswerParts of them.
inline constexpr std::size_t kWholeAnswerBytes = std::size_t{4} << 20;
inline constexpr std::size_t kAnswerPartBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxAnswerParts = 16;

// Where the later parts are asked for: no command is named so.
inline constexpr std::string_view kAnswerPartPath = ".answer/";

// The header of the first part: "<token> <number of parts>".
inline constexpr const char* kAnswerPartsHeader = "X-Tovrin-Answer-Parts";

// How many parts an answer of `bytes` goes in (1: whole).
std::size_t answer_part_count(std::size_t bytes);

// The answers whose parts the page has yet to fetch. Used on the UI thread only.
class AnswerParts {
 public:
  AnswerParts() = default;
  AnswerParts(const AnswerParts&) = delete;
  AnswerParts& operator=(const AnswerParts&) = delete;
  ~AnswerParts();

  // Holds `body` (taking a reference) for the page `owner`, cut into answer_part_count parts, and
  // returns the token that names it.
  std::string hold(GBytes* body, const void* owner);
  // Part `index` of the answer (transfer full), each part once; null when there is no such part: an
  // unknown token, an index past the last, a part taken already, or an answer dropped. The answer
  // goes once its last part is taken.
  GBytes* take(std::string_view token, std::size_t index);
  // The same for a part named as the page asks for it: "<token>/<index>".
  GBytes* take(std::string_view named);
  void drop(std::string_view token);
  // Drops the answers held for `owner`, whose page has gone.
  void drop_owner(const void* owner);
  std::size_t held() const { return answers_.size(); }

 private:
  struct Held {
    GBytes* body;
    const void* owner;
    std::vector<bool> taken;
    std::size_t left;
  };
  std::map<std::string, Held, std::less<>> answers_;
};

}  // namespace tovrin::shell
