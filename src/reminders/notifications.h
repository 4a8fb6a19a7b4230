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

// The identity the notifications are shown under: the name of its .desktop file.
inline constexpr const char* kNotificationIdentity = "Pemro.Notes";
inline constexpr const char* kNotificationDisplayName = "Tovrin";
inline constexpr const char* kNotificationIconFile = "notification-icon.png";

// Trims Unicode white space from both ends; a text over `limit` characters keeps its first
// limit - 1 characters and gains "…".
std::string cut_notification_text(std::string_view text, std::size_t limit);

// Writes the icon into the application-data folder and the .desktop file of the identity into
// $XDG_DATA_HOME/applications, each only when its bytes differ. Failures are silent; the answer
// is the icon's path when the icon is in place.
std::optional<std::filesystem::path> ensure_notification_identity();

// The .desktop file's text for the identity (icon line only when there is an icon).
std::string notification_desktop_entry(const std::optional<std::filesystem::path>& icon,
                                       const std::filesystem::path& executable);

// False when the main window has the keyboard focus (nothing is shown then).
std::expected<bool, std::string> show_toast_notification(Host& host, std::string_view title, std::string_view body,
                                                         const char* click_event);

CommandResult notify_due_reminders(const Args& args, CommandContext& ctx);
CommandResult notify_task_timer(const Args& args, CommandContext& ctx);

}  // namespace tovrin::reminders
