// The window and web-view plugins: the page's own title bar (minimise, maximise, close, dragging),
// full screen for focus mode, zoom, and the read-only queries. Sizes and positions are in device
// pixels, as {width, height} and {x, y}.
#include <cmath>

#include "core/args.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"
#include "shell/ui_thread.h"

namespace tovrin::shell {

namespace {

// A state change asked of the window manager is answered once the window reports it, so a query
// right after sees the new state; a window manager that ignores the request is not waited for
// longer than this.
constexpr guint kStateWaitMs = 1000;

json size_json(double width, double height) {
  return {{"width", std::lround(width)}, {"height", std::lround(height)}};
}
json position_json(double x, double y) { return {{"x", std::lround(x)}, {"y", std::lround(y)}}; }

json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area, work;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", size_json(area.width * scale, area.height * scale)},
          {"position", position_json(area.x * scale, area.y * scale)},
          {"workArea",
           {{"position", position_json(work.x * scale, work.y * scale)},
            {"size", size_json(work.width * scale, work.height * scale)}}},
          {"scaleFactor", scale}};
}

GdkMonitor* primary_monitor(GdkDisplay* display) {
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  // Without a primary (a bare X server), the first one stands for it.
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

GdkWindowState window_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

struct StateWait {
  Responder respond;
  GdkWindowState mask;
  bool want;
  gulong handler = 0;
  guint timeout = 0;
  GtkWidget* window;
};

void finish_wait(StateWait* wait) {
  g_signal_handler_disconnect(wait->window, wait->handler);
  g_source_remove(wait->timeout);
  g_object_unref(wait->window);
  wait->respond(nullptr);
  delete wait;
}

gboolean on_state_event(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* wait = static_cast<StateWait*>(data);
  if (((event->new_window_state & wait->mask) != 0) == wait->want) finish_wait(wait);
  return FALSE;
}

gboolean on_state_timeout(gpointer data) {
  auto* wait = static_cast<StateWait*>(data);
  wait->timeout = 0;
  g_signal_handler_disconnect(wait->window, wait->handler);
  g_object_unref(wait->window);
  wait->respond(nullptr);
  delete wait;
  return G_SOURCE_REMOVE;
}

// Asks for a state change and answers when the window has it (or at the time limit).
void change_state(GtkWindow* window, GdkWindowState mask, bool want, void (*change)(GtkWindow*), Responder respond) {
  if (((window_state(window) & mask) != 0) == want) {
    change(window);
    respond(nullptr);
    return;
  }
  auto* wait = new StateWait{std::move(respond), mask, want, 0, 0, GTK_WIDGET(window)};
  g_object_ref(wait->window);
  wait->handler = g_signal_connect(window, "window-state-event", G_CALLBACK(on_state_event), wait);
  wait->timeout = g_timeout_add(kStateWaitMs, on_state_timeout, wait);
  change(window);
}

std::string theme_of(GtkWidget* widget) {
  GtkSettings* settings = gtk_widget_get_settings(widget);
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string theme_name = name ? name : "";
  g_free(name);
  for (auto& c : theme_name) c = static_cast<char>(g_ascii_tolower(c));
  return prefer_dark || theme_name.find("dark") != std::string::npos ? "dark" : "light";
}

// The window a call names: the caller's, "main". Absent when it names another or none exists.
GtkMainWindow* target_window(PluginCall& call, std::string& error) {
  auto label = Args(call.request).optional_string("label");
  if (!label) {
    error = label.error();
    return nullptr;
  }
  GtkMainWindow* window = call.shell.window.load();
  if (!window || (*label && **label != call.shell.context.window.label)) {
    error = "window not found";
    return nullptr;
  }
  return window;
}

}  // namespace

void handle_window(PluginCall& call) {
  std::string error;
  GtkMainWindow* main = target_window(call, error);
  if (!main) {
    call.respond(std::unexpected(error));
    return;
  }
  GtkWindow* window = main->window();
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  const GdkWindowState state = window_state(window);
  const std::string_view command = call.command;
  auto reply = [&](json value) { call.respond(std::move(value)); };

  if (command == "minimize") {
    change_state(window, GDK_WINDOW_STATE_ICONIFIED, true, gtk_window_iconify, call.respond);
  } else if (command == "toggle_maximize" || command == "internal_toggle_maximize") {
    if (!gtk_window_get_resizable(window)) return reply(nullptr);
    const bool maximized = gtk_window_is_maximized(window);
    change_state(window, GDK_WINDOW_STATE_MAXIMIZED, !maximized, maximized ? gtk_window_unmaximize : gtk_window_maximize,
                 call.respond);
  } else if (command == "set_fullscreen") {
    auto value = Args(call.request).boolean("value");
    if (!value) return call.respond(std::unexpected(value.error()));
    change_state(window, GDK_WINDOW_STATE_FULLSCREEN, *value, *value ? gtk_window_fullscreen : gtk_window_unfullscreen,
                 call.respond);
  } else if (command == "close") {
    // Answered first: closing the main window ends the application.
    reply(nullptr);
    g_object_ref(window);
    defer_on_ui([window] {
      gtk_window_close(window);
      g_object_unref(window);
    });
  } else if (command == "start_dragging") {
    // Called from the page's mouse-down on a drag region: the window follows the pointer.
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
    reply(nullptr);
  } else if (command == "set_overlay_icon") {
    call.respond(std::unexpected(unsupported(call.request.name, "the Linux desktop has no taskbar overlay icon")));
  } else if (command == "is_maximized") {
    reply(static_cast<bool>(gtk_window_is_maximized(window)));
  } else if (command == "is_minimized") {
    reply((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  } else if (command == "is_fullscreen") {
    reply((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  } else if (command == "is_always_on_top") {
    reply((state & GDK_WINDOW_STATE_ABOVE) != 0);
  } else if (command == "is_focused") {
    reply(static_cast<bool>(gtk_window_is_active(window)));
  } else if (command == "is_decorated") {
    reply(static_cast<bool>(gtk_window_get_decorated(window)));
  } else if (command == "is_resizable" || command == "is_maximizable") {
    reply(static_cast<bool>(gtk_window_get_resizable(window)));
  } else if (command == "is_minimizable") {
    reply(true);
  } else if (command == "is_closable") {
    reply(static_cast<bool>(gtk_window_get_deletable(window)));
  } else if (command == "is_enabled") {
    reply(static_cast<bool>(gtk_widget_get_sensitive(widget)));
  } else if (command == "is_visible") {
    reply(static_cast<bool>(gtk_widget_get_visible(widget)));
  } else if (command == "title") {
    const char* title = gtk_window_get_title(window);
    reply(title ? title : "");
  } else if (command == "theme") {
    reply(theme_of(widget));
  } else if (command == "scale_factor") {
    reply(static_cast<double>(scale));
  } else if (command == "inner_size") {
    GtkAllocation content;
    gtk_widget_get_allocation(GTK_WIDGET(main->view()), &content);
    reply(size_json(content.width * scale, content.height * scale));
  } else if (command == "inner_position") {
    // The content area's top-left corner on the screen: the window's origin plus the view's offset.
    int x = 0, y = 0, dx = 0, dy = 0;
    if (gdk) gdk_window_get_origin(gdk, &x, &y);
    gtk_widget_translate_coordinates(GTK_WIDGET(main->view()), widget, 0, 0, &dx, &dy);
    reply(position_json((x + dx) * scale, (y + dy) * scale));
  } else if (command == "outer_size" || command == "outer_position") {
    GdkRectangle frame{0, 0, 0, 0};
    if (gdk) gdk_window_get_frame_extents(gdk, &frame);
    reply(command == "outer_size" ? size_json(frame.width * scale, frame.height * scale)
                                  : position_json(frame.x * scale, frame.y * scale));
  } else if (command == "current_monitor") {
    reply(monitor_json(gdk ? gdk_display_get_monitor_at_window(display, gdk) : primary_monitor(display)));
  } else if (command == "primary_monitor") {
    reply(monitor_json(primary_monitor(display)));
  } else if (command == "available_monitors") {
    json monitors = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    reply(std::move(monitors));
  } else if (command == "monitor_from_point") {
    Args args(call.request);
    auto x = args.required<double>("x", read_number);
    auto y = args.required<double>("y", read_number);
    if (!x || !y) return call.respond(std::unexpected(!x ? x.error() : y.error()));
    const int lx = static_cast<int>(std::floor(*x / scale)), ly = static_cast<int>(std::floor(*y / scale));
    // GDK answers the nearest monitor; a point on none of them has no monitor.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, lx, ly);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    const bool inside = lx >= area.x && ly >= area.y && lx < area.x + area.width && ly < area.y + area.height;
    reply(inside ? monitor_json(monitor) : json(nullptr));
  } else if (command == "cursor_position") {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    reply(position_json(x * scale, y * scale));
  } else if (command == "get_all_windows") {
    reply(json::array({call.shell.context.window.label}));
  } else {
    call.respond(std::unexpected(unknown_plugin_command(call.request.name)));
  }
}

void handle_webview(PluginCall& call) {
  GtkMainWindow* main = call.shell.window.load();
  if (!main) return call.respond(std::unexpected(std::string("webview not found")));
  GtkWidget* view = GTK_WIDGET(main->view());
  const int scale = gtk_widget_get_scale_factor(view);
  const std::string& label = call.shell.context.window.label;
  const std::string_view command = call.command;
  if (command == "get_all_webviews") {
    call.respond(json::array({{{"label", label}, {"windowLabel", label}}}));
  } else if (command == "set_webview_zoom") {
    auto value = Args(call.request).required<double>("value", read_number);
    if (!value) return call.respond(std::unexpected(value.error()));
    if (!(*value > 0) || !std::isfinite(*value)) {
      return call.respond(std::unexpected(std::string("zoom must be a positive number")));
    }
    webkit_web_view_set_zoom_level(main->view(), *value);
    call.respond(nullptr);
  } else if (command == "webview_size") {
    GtkAllocation content;
    gtk_widget_get_allocation(view, &content);
    call.respond(size_json(content.width * scale, content.height * scale));
  } else if (command == "webview_position") {
    GtkAllocation content;
    gtk_widget_get_allocation(view, &content);
    call.respond(position_json(content.x * scale, content.y * scale));
  } else if (command == "internal_toggle_devtools") {
    call.respond(std::unexpected(unsupported(call.request.name, "the web inspector is not part of this build")));
  } else {
    call.respond(std::unexpected(unknown_plugin_command(call.request.name)));
  }
}

}  // namespace tovrin::shell
