#include "platform/desktop_notifications.h"

#include "base/error_or.h"

#include <gio/gio.h>

#include <map>
#include <memory>
#include <mutex>

namespace tovrin::platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Notifications shown and not yet clicked or closed, by the service's id. The signals that settle
// them arrive on the default main context; shows may come from any thread.
std::mutex g_mutex;
std::map<guint32, std::function<void()>> g_open;

std::function<void()> settle(guint32 id, bool take_handler) {
  std::lock_guard lock(g_mutex);
  auto it = g_open.find(id);
  if (it == g_open.end()) return {};
  auto handler = take_handler ? std::move(it->second) : std::function<void()>();
  g_open.erase(it);
  return handler;
}

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant* parameters,
               gpointer) {
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (g_strcmp0(action, "default") != 0) return;
    if (auto handler = settle(id, true)) handler();
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    settle(id, false);
  }
}

std::string take_message(GError* error, const char* fallback) {
  std::string message = error ? error->message : fallback;
  if (error) g_error_free(error);
  return message;
}

// The session bus, with the service's signals watched from the first use on. The connection is
// GIO's shared one and lives as long as the process.
std::expected<GDBusConnection*, std::string> session_bus() {
  static std::mutex mutex;
  static GDBusConnection* bus = nullptr;
  std::lock_guard lock(mutex);
  if (bus) return bus;
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) return std::unexpected(take_message(error, "Could not reach the notification service"));
  // Subscribed without a thread-default context, so the signals run on the default main context:
  // the GTK main loop in the application.
  g_dbus_connection_signal_subscribe(connection, kService, kInterface, nullptr, kPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_signal, nullptr, nullptr);
  bus = connection;
  return bus;
}

bool service_renders_markup(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(bus, kService, kPath, kInterface, "GetCapabilities", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return false;
  bool markup = false;
  GVariantIter* caps = nullptr;
  const gchar* cap = nullptr;
  g_variant_get(reply, "(as)", &caps);
  while (g_variant_iter_loop(caps, "&s", &cap)) {
    if (g_strcmp0(cap, "body-markup") == 0) markup = true;
  }
  g_variant_iter_free(caps);
  g_variant_unref(reply);
  return markup;
}

}  // namespace

std::expected<void, std::string> show_desktop_notification(DesktopNotification n) {
  auto bus = TOVRIN_TRY(session_bus());
  // A service that renders markup in the body would read a reminder's "<" or "&" as tags.
  std::string body = n.body;
  if (!body.empty() && service_renders_markup(bus)) {
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    body = escaped;
    g_free(escaped);
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!n.desktop_entry.empty()) {
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(n.desktop_entry.c_str()));
  }
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), 0u, n.icon.c_str(), n.summary.c_str(),
                                       body.c_str(), &actions, &hints, -1);

  // Held across the call, so a click handled on the main loop meanwhile finds the handler.
  std::lock_guard lock(g_mutex);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kService, kPath, kInterface, "Notify", parameters,
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) return std::unexpected(take_message(error, "Could not show the notification"));
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  g_open[id] = n.on_click ? std::move(n.on_click) : [] {};
  return {};
}

bool serve_desktop_notifications(std::chrono::milliseconds limit) {
  GMainContext* context = g_main_context_default();
  const gint64 deadline = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  auto open = [] {
    std::lock_guard lock(g_mutex);
    return !g_open.empty();
  };
  while (open()) {
    gint64 left = deadline - g_get_monotonic_time();
    if (left <= 0) break;
    // Wake at least every 50 ms to look at the clock again.
    guint timer = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(context, TRUE);
    if (GSource* s = g_main_context_find_source_by_id(context, timer)) g_source_destroy(s);
  }
  return !open();
}

}  // namespace tovrin::platform
