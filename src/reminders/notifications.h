#pragma once
// Desktop notifications for due reminders and finished task timers. A click brings the main
// window forward and tells the page through an event.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"

namespace tovrin::reminders {

// The identity the notifications are shown under: the name of its .desktop file. An installed
// Tovrin uses its menu entry (com.pemro.notes); a copy run from elsewhere writes an entry of its own.
inline constexpr const char* kNotificationIdentity = "Pemro.Notes";
inline constexpr const char* kNotificationDisplayName = "Tovrin";
inline constexpr const char* kNotificationIconFile = "notification-icon.png";

struct NotificationIdentity {
  std::string name;                           // the desktop entry's file name without ".desktop"
  std::optional<std::filesystem::path> icon;  // an image file
};

// Trims Unicode white space from both ends; a text over `limit` characters keeps its first
// limit - 1 characters and gains "…".
std::string cut_notification_text(std::string_view text, std::size_t limit);

// The menu entry installed with the program in `program_folder` (bin/ beside
// share/applications/com.pemro.notes.desktop), with the installed icon, when there is one.
std::optional<NotificationIdentity> installed_notification_identity(const std::filesystem::path& program_folder);

// The installed identity when there is one. Otherwise writes the icon into the application-data
// folder and the .desktop file of its own identity into $XDG_DATA_HOME/applications, each only
// when its bytes differ; failures are silent, and the icon is left out when it is not in place.
NotificationIdentity ensure_notification_identity();

// The .desktop file's text for the identity (icon line only when there is an icon).
std::string notification_desktop_entry(const std::optional<std::filesystem::path>& icon,
                                       const std::filesystem::path& executable);

// False when the main window has the keyboard focus (nothing is shown then).
std::expected<bool, std::string> show_toast_notification(Host& host, std::string_view title, std::string_view body,
                                                         const char* click_event);

CommandResult notify_due_reminders(const Args& args, CommandContext& ctx);
CommandResult notify_task_timer(const Args& args, CommandContext& ctx);

}  // namespace tovrin::reminders
