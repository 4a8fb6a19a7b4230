#pragma once
// The host of tovrin-invoke: no window; events and opened paths are reported on standard error,
// so scripts and tests can see them; the folder picker answers the folder named in
// TOVRIN_INVOKE_PICK (cancelled when it is unset or empty); notifications go to the session's
// notification service, and a click on one reports its event like the page would receive it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/host.h"
#include "platform/desktop_notifications.h"
#include "platform/replace_process.h"

namespace tovrin::tools {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<std::string> arguments = {}) : arguments_(std::move(arguments)) {}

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
  // No event loop to leave: the tool is replaced at once by the program, with its own arguments.
  std::expected<void, std::string> restart_as(const std::filesystem::path& program) override {
    const int error = platform::replace_process(program, arguments_);
    return std::unexpected(std::string("Tovrin could not be started again: ") + std::strerror(error));
  }
  std::expected<void, std::string> show_notification(Notification n) override {
    return platform::show_desktop_notification(
        platform::DesktopNotification{std::move(n.app_name), std::move(n.identity), std::move(n.icon),
                                      std::move(n.title), std::move(n.body), std::move(n.on_click)});
  }

 private:
  std::vector<std::string> arguments_;
  std::mutex mutex_;
};

}  // namespace tovrin::tools
