#include "platform/desktop_notifications.h"

#include <libnotify/notify.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace tovrin::platform {

namespace {

// Notifications shown and not yet clicked or closed.
std::atomic<int> g_open{0};

struct Pending {
  std::function<void()> on_click;
  bool settled = false;  // clicked or closed: no longer counted as open
  void settle() {
    if (!settled) {
      settled = true;
      --g_open;
    }
  }
};

void on_default_action(NotifyNotification*, char*, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  pending->settle();
  if (pending->on_click) pending->on_click();
}

void on_closed(NotifyNotification* notification, gpointer data) {
  static_cast<Pending*>(data)->settle();
  // The reference taken when it was shown; the action's data goes with the last one.
  g_object_unref(notification);
}

bool ensure_initialised(const std::string& app_name) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (notify_is_initted()) return true;
  return notify_init(app_name.c_str());
}

bool service_renders_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* c = caps; c; c = c->next) {
    if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
  }
  g_list_free_full(caps, g_free);
  return markup;
}

}  // namespace

std::expected<void, std::string> show_desktop_notification(DesktopNotification n) {
  if (!ensure_initialised(n.app_name)) return std::unexpected("Could not reach the notification service");
  // A service that renders markup in the body would read a reminder's "<" or "&" as tags.
  std::string body = n.body;
  if (!body.empty() && service_renders_markup()) {
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    body = escaped;
    g_free(escaped);
  }
  NotifyNotification* notification = notify_notification_new(
      n.summary.c_str(), body.empty() ? nullptr : body.c_str(), n.icon.empty() ? nullptr : n.icon.c_str());
  notify_notification_set_app_name(notification, n.app_name.c_str());
  if (!n.desktop_entry.empty()) {
    notify_notification_set_hint(notification, "desktop-entry", g_variant_new_string(n.desktop_entry.c_str()));
  }
  auto* pending = new Pending{std::move(n.on_click)};
  notify_notification_add_action(
      notification, "default", "Open", on_default_action, pending,
      [](gpointer data) { delete static_cast<Pending*>(data); });
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), pending);

  ++g_open;
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string message = error ? error->message : "Could not show the notification";
    if (error) g_error_free(error);
    pending->settle();
    g_object_unref(notification);
    return std::unexpected(message);
  }
  // The notification stays referenced until the service reports it closed, so a click on it
  // still finds its handler.
  return {};
}

bool serve_desktop_notifications(std::chrono::milliseconds limit) {
  GMainContext* context = g_main_context_default();
  const gint64 deadline = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  while (g_open > 0) {
    gint64 left = deadline - g_get_monotonic_time();
    if (left <= 0) break;
    // Wake at least every 50 ms to look at the clock again.
    guint timer = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(context, TRUE);
    if (GSource* s = g_main_context_find_source_by_id(context, timer)) g_source_destroy(s);
  }
  return g_open == 0;
}

}  // namespace tovrin::platform
