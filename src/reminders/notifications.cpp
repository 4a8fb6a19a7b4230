/*
 * Shows desktop notifications for two commands that differ only in the event a click emits. Title
 * and body are trimmed and cut, nothing is shown while the main window has the focus, and
 * otherwise an identity is settled before the notification goes to the host. That identity is the
 * installed desktop entry if the program has one; failing that, an icon and an entry are written
 * below the user's data folder.
 */
#include "reminders/notifications.h"

#include <fstream>
#include <span>

#include "base/error_or.h"
#include "core/args.h"
#include "core/host.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "reminders/notification_icon.h"
#include "reminders/reminder_validation.h"

#if !defined(TOVRIN_INSTALLED_DESKTOP_ENTRY) || !defined(TOVRIN_INSTALLED_ICON)
#error "TOVRIN_INSTALLED_DESKTOP_ENTRY and TOVRIN_INSTALLED_ICON are set by src/reminders/CMakeLists.txt"
#endif

namespace tovrin::reminders {

namespace fs = std::filesystem;

namespace {

// Both limits count characters and include the ellipsis: a title of 121 characters becomes its
// first 119 or so many as fit below the limit, plus the ellipsis.
constexpr std::size_t kTitleLimit = 120;
constexpr std::size_t kBodyLimit = 300;

// Writes `bytes` unless the file already holds exactly them. False when it could not be written.
bool write_if_different(const fs::path& path, std::string_view bytes) {
  // A longer file differs anyway, so the read need go no further than `bytes`.
  if (auto current = platform::read_bounded(path, bytes.size()); current && *current == bytes) return true;
  // A folder that already exists leaves `ec` clear.
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after the close, because buffered bytes may reach the disk only then and a full disk
  // would go unnoticed before.
  return !out.fail();
}

// A value of a .desktop file: backslash and control characters escaped.
std::string desktop_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  // Blanks after the equals sign are ignored in this format, so a leading space is written as \s.
  // Spaces behind it are then no longer leading and stay as they are.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// The program as one quoted argument of an Exec line (before the value escaping above).
std::string exec_argument(std::string_view program) {
  std::string out = "\"";
  for (char c : program) {
    // These four keep a special meaning inside a quoted argument. desktop_value() then doubles the
    // backslashes: a $ in the path is \$ here and \\$ in the file.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A percent sign starts a field code in an Exec line; doubled, it stands for itself.
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// `limit` must be at least 1, since limit - 1 is unsigned. The length is compared after trimming,
// so outer white space never causes a cut.
std::string cut_notification_text(std::string_view text, std::size_t limit) {
  std::string_view trimmed = trim_white_space(text);
  if (character_count(trimmed) <= limit) return std::string(trimmed);
  // Keep limit - 1 characters: stop before the lead byte of the next one.
  std::size_t kept = 0, end = 0;
  for (; end < trimmed.size(); ++end) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, others start one. With limit 3 and
    // "añob", a and ñ are kept and the loop stops at byte 3, the o, giving "añ…".
    if ((static_cast<unsigned char>(trimmed[end]) & 0xC0) != 0x80) {
      if (kept == limit - 1) break;
      ++kept;
    }
  }
  return std::string(trimmed.substr(0, end)) + "\u2026";
}

std::string notification_desktop_entry(const std::optional<fs::path>& icon, const fs::path& executable) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + desktop_value(kNotificationDisplayName) + "\n";
  text += "Exec=" + desktop_value(exec_argument(executable.string())) + "\n";
  if (icon) text += "Icon=" + desktop_value(icon->string()) + "\n";
  // An identity for notifications, not a menu entry.
  text += "NoDisplay=true\n";
  return text;
}

std::optional<NotificationIdentity> installed_notification_identity(const fs::path& program_folder) {
  std::error_code ec;
  if (!fs::is_regular_file(program_folder / TOVRIN_INSTALLED_DESKTOP_ENTRY, ec)) return std::nullopt;
  // stem() drops only the last extension: com.pemro.notes.desktop gives com.pemro.notes.
  NotificationIdentity identity{fs::path(TOVRIN_INSTALLED_DESKTOP_ENTRY).stem().string(), std::nullopt};
  // The path is normalised by its text alone, without resolving links. A missing icon does not
  // reject the identity; it only goes without one.
  if (fs::path icon = (program_folder / TOVRIN_INSTALLED_ICON).lexically_normal(); fs::is_regular_file(icon, ec)) {
    identity.icon = icon;
  }
  return identity;
}

NotificationIdentity ensure_notification_identity() {
  const auto program_folder = platform::executable_folder();
  if (program_folder) {
    if (auto installed = installed_notification_identity(*program_folder)) return *installed;
  }
  NotificationIdentity identity{kNotificationIdentity, std::nullopt};
  auto data = platform::local_app_data_folder();
  // With no data folder nothing is written, and the name alone is returned.
  if (!data) return identity;
  identity.icon = *data / kNotificationDisplayName / kNotificationIconFile;
  auto png = notification_icon_png();
  // Settled before the entry's text is made, so that the entry has no Icon line for a file that
  // could not be written.
  if (!write_if_different(*identity.icon, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
    identity.icon.reset();
  }
  // If the program's folder is unknown this is just "tovrin", which the desktop looks up in PATH.
  fs::path executable = program_folder.value_or(fs::path()) / "tovrin";
  fs::path entry = *data / "applications" / (std::string(kNotificationIdentity) + ".desktop");
  // The result is ignored: without the entry the notification is still attempted.
  write_if_different(entry, notification_desktop_entry(identity.icon, executable));
  return identity;
}

std::expected<bool, std::string> show_toast_notification(Host& host, std::string_view title, std::string_view body,
                                                         const char* click_event) {
  std::string cut_title = cut_notification_text(title, kTitleLimit);
  // Cutting has trimmed the title, so one of white space alone is refused too, and that even while
  // the window has the focus.
  if (cut_title.empty()) return std::unexpected("A notification needs a title.");
  std::string cut_body = cut_notification_text(body, kBodyLimit);
  MainWindow* window = host.main_window();
  // Without a main window there is no focus to respect, and the notification is shown.
  if (window && window->has_focus()) return false;
  auto identity = ensure_notification_identity();

  Notification notification;
  notification.title = std::move(cut_title);
  notification.body = std::move(cut_body);
  notification.identity = std::move(identity.name);
  notification.app_name = kNotificationDisplayName;
  if (identity.icon) notification.icon = identity.icon->string();
  // The window is looked up again at click time: it may have been closed or made since.
  notification.on_click = [&host, click_event] {
    // A click can come long after this call has returned, so `host` and the text behind
    // `click_event` must still exist then; the commands below pass string literals. With no window
    // the event is emitted all the same.
    if (MainWindow* main = host.main_window()) main->bring_forward();
    host.emit(click_event, nullptr);
  };
  TOVRIN_TRY(host.show_notification(std::move(notification)));
  if (window) window->request_attention();
  return true;
}

namespace {

// The result tells the page whether a notification was shown; false is the focused window, not an
// error.
CommandResult notify(const Args& args, CommandContext& ctx, const char* click_event) {
  auto title = TOVRIN_TRY(args.string("title"));
  auto body = TOVRIN_TRY(args.string("body"));
  auto shown = TOVRIN_TRY(show_toast_notification(ctx.host, title, body, click_event));
  return shown;
}

}  // namespace

CommandResult notify_due_reminders(const Args& args, CommandContext& ctx) {
  return notify(args, ctx, "reminder-toast-clicked");
}

CommandResult notify_task_timer(const Args& args, CommandContext& ctx) {
  return notify(args, ctx, "task-timer-toast-clicked");
}

}  // namespace tovrin::reminders
