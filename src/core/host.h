#pragma once
// What the shell offers the commands: the main window, events to the page, the folder picker, the
// opener, desktop notifications, key injection and the UI thread. The GTK shell implements it for the application;
// tovrin-invoke has a headless host for tests and scripts.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace tovrin {

// The window labelled "main".
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  virtual bool has_focus() = 0;
  virtual void request_attention() = 0;
  // Un-minimise, show and focus.
  virtual void bring_forward() = 0;
  virtual void apply_titlebar_theme(bool dark) = 0;
};

struct Notification {
  std::string title;
  std::string body;  // empty: the title alone
  // The identity it is shown under (a .desktop file's name), the sender's name and icon path.
  std::string identity;
  std::string app_name;
  std::string icon;
  // Runs on the UI thread when the user clicks the notification.
  std::function<void()> on_click;
};

class Host {
 public:
  virtual ~Host() = default;
  // Absent when no window of that label exists (always, in the headless host).
  virtual MainWindow* main_window() { return nullptr; }
  // Sends an event with its payload to the page.
  virtual void emit(std::string_view event, const json& payload) = 0;
  // The native folder picker; nullopt when the user cancelled.
  virtual std::optional<std::filesystem::path> pick_folder(const std::optional<std::string>& title) = 0;
  // Opens a folder or address with the system's handler; the error is the system's reason.
  virtual std::expected<void, std::string> open_with_system(const std::string& path_or_url) = 0;
  // Shows a desktop notification (platform/desktop_notifications.h); the error is the
  // notification service's own text.
  virtual std::expected<void, std::string> show_notification(Notification notification) = 0;
  // Runs `task` on the UI thread (at once, in the headless host).
  virtual void run_on_ui_thread(std::function<void()> task) { task(); }
  // Ends the application through its quit path and starts `program` in its place, with the
  // arguments this process was started with. Success means the restart is under way.
  virtual std::expected<void, std::string> restart_as(const std::filesystem::path& program) {
    (void)program;
    return std::unexpected(std::string("this host cannot restart the application"));
  }
};

}  // namespace tovrin
