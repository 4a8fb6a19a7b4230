/*
 * Hands out an id for each accepted listen and keeps it under its event's name until unlisten
 * takes it away. One mutex guards the counter and the map, so calls may come from several threads.
 */
#include "shell/event_listeners.h"

namespace tovrin::shell {

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Plain ranges keep this to ASCII whatever the locale, where isalnum might not.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string invalid_event_name_error() {
  return "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
}

std::expected<std::uint64_t, std::string> EventListeners::listen(std::string_view event) {
  if (!valid_event_name(event)) return std::unexpected(invalid_event_name_error());
  std::lock_guard lock(mutex_);
  // One counter serves all events, so an id is not shared between two of them.
  const std::uint64_t id = next_id_++;
  listeners_.emplace(std::string(event), id);
  return id;
}

bool EventListeners::unlisten(std::string_view event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // An id is looked for only under the event it was given for; with another name it stays
  // registered.
  auto [first, last] = listeners_.equal_range(event);
  for (auto it = first; it != last; ++it) {
    if (it->second == id) {
      listeners_.erase(it);
      return true;
    }
  }
  return false;
}

std::size_t EventListeners::count(std::string_view event) const {
  std::lock_guard lock(mutex_);
  auto [first, last] = listeners_.equal_range(event);
  return static_cast<std::size_t>(std::distance(first, last));
}

}  // namespace tovrin::shell
