#pragma once
// Desktop notifications through the session's freedesktop notification service, over GDBus.
// Needs no window system: GLib and D-Bus only, so headless tools can show them too.
#include <chrono>
#include <expected>
#include <functional>
#include <string>

namespace tovrin::platform {

struct DesktopNotification {
  std::string app_name;       // shown by the service as the sender
  std::string desktop_entry;  // the identity: name of the .desktop file without its extension
  std::string icon;           // path of the sender's icon; empty for none
  std::string summary;        // plain text
  std::string body;           // plain text; empty for a notification with the summary alone
  // Runs when the user clicks the notification (its "default" action), on the thread that runs
  // the default GLib main context: the GTK main loop in the application.
  std::function<void()> on_click;
};

// The error is the service's own message.
std::expected<void, std::string> show_desktop_notification(DesktopNotification notification);

// For a process without a GLib main loop: serves the default main context until every shown
// notification has been clicked or closed, or until `limit` has passed. True when none is left.
bool serve_desktop_notifications(std::chrono::milliseconds limit);

}  // namespace tovrin::platform
