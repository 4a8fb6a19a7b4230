/*
 * Keeps large answers alive while their parts are fetched. hold stores a reference to the body
 * under a random token; take hands out each part once and drops the entry when none is left. An
 * answer whose parts are not all taken stays until drop, drop_owner or the destructor releases it.
 * The map has no lock, so all calls belong on one thread.
 */
#include "shell/answer_parts.h"

#include <algorithm>
#include <charconv>

namespace tovrin::shell {

std::size_t answer_part_count(std::size_t bytes) {
  if (bytes <= kWholeAnswerBytes) return 1;
  // Rounds up, then caps: 4 MB and one byte go in 5 parts, 40 MB in 16 parts of 2.5 MB.
  return std::min(kMaxAnswerParts, (bytes + kAnswerPartBytes - 1) / kAnswerPartBytes);
}

AnswerParts::~AnswerParts() {
  for (auto& [token, held] : answers_) g_bytes_unref(held.body);
}

std::string AnswerParts::hold(GBytes* body, const void* owner) {
  // Unguessable, though only the app's own page reaches the channel.
  gchar* made = g_uuid_string_random();
  std::string token(made);
  g_free(made);
  const std::size_t count = answer_part_count(g_bytes_get_size(body));
  // This reference is the map's own; the caller still releases the one it came with.
  answers_.emplace(token, Held{g_bytes_ref(body), owner, std::vector<bool>(count, false), count});
  return token;
}

GBytes* AnswerParts::take(std::string_view token, std::size_t index) {
  const auto found = answers_.find(token);
  if (found == answers_.end()) return nullptr;
  Held& held = found->second;
  const std::size_t count = held.taken.size();
  if (index >= count || held.taken[index]) return nullptr;
  held.taken[index] = true;
  gsize size = 0;
  const auto* bytes = static_cast<const unsigned char*>(g_bytes_get_data(held.body, &size));
  // Parts are cut where a UTF-8 character starts, so the page can read each as text.
  const auto cut = [&](std::size_t part) {
    if (part == 0) return std::size_t{0};
    std::size_t at = size * part / count;
    while (at < size && (bytes[at] & 0xC0) == 0x80) ++at;
    return at;
  };
  const std::size_t begin = cut(index), end = cut(index + 1);
  // A view of the answer's bytes, which stay alive while any part is read.
  GBytes* part = g_bytes_new_from_bytes(held.body, begin, end - begin);
  // The drop destroys `held`, so nothing may read it afterwards; the part keeps the bytes alive
  // itself.
  if (--held.left == 0) drop(token);
  return part;
}

GBytes* AnswerParts::take(std::string_view named) {
  const std::size_t slash = named.find('/');
  if (slash == std::string_view::npos) return nullptr;
  const std::string_view digits = named.substr(slash + 1);
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The digits must reach the end: "t/12" asks for part 12, while "t/" and "t/12x" name none.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return nullptr;
  return take(named.substr(0, slash), index);
}

void AnswerParts::drop(std::string_view token) {
  const auto found = answers_.find(token);
  if (found == answers_.end()) return;
  g_bytes_unref(found->second.body);
  answers_.erase(found);
}

void AnswerParts::drop_owner(const void* owner) {
  for (auto it = answers_.begin(); it != answers_.end();) {
    if (it->second.owner != owner) {
      ++it;
      continue;
    }
    g_bytes_unref(it->second.body);
    it = answers_.erase(it);
  }
}

}  // namespace tovrin::shell
