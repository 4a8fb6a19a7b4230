#pragma once
// The host of tovrin-invoke: no window; events and opened paths are reported on standard error,
// so scripts and tests can see them; the folder picker answers the folder named in
// TOVRIN_INVOKE_PICK (cancelled when it is unset or empty).
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "lib/host.h"

namespace tovrin::tools {

class HeadlessHost : public Host {
 public:
  void emit(std::string_view event, const json& payload) override {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "event %.*s %s\n", static_cast<int>(event.size()), event.data(),
                 payload.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  }
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::string>&) override {
    const char* picked = std::getenv("TOVRIN_INVOKE_PICK");
    if (!picked || !*picked) return std::nullopt;
    return std::filesystem::path(picked);
  }
  std::expected<void, std::string> open_with_system(const std::string& path_or_url) override {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "open %s\n", path_or_url.c_str());
    return {};
  }
  bool show_notification(Notification) override { return false; }

 private:
  std::mutex mutex_;
};

}  // namespace tovrin::tools
