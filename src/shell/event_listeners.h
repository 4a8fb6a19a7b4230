#pragma once
// The page's registrations through the event plugin: an id per listen, removed by unlisten.
// Delivery itself reaches every listener the page script holds for the event.
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tovrin::shell {

// Event names hold only ASCII letters, digits and "-", "/", ":", "_", and are not empty.
bool valid_event_name(std::string_view name);
std::string invalid_event_name_error();

class EventListeners {
 public:
  std::expected<std::uint64_t, std::string> listen(std::string_view event);
  // False when no such registration exists (already removed, or never made).
  bool unlisten(std::string_view event, std::uint64_t id);
  std::size_t count(std::string_view event) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::multimap<std::string, std::uint64_t, std::less<>> listeners_;
};

}  // namespace tovrin::shell
