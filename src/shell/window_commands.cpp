// The window and web-view plugins: the page's own title bar (minimise, maximise, close, dragging),
// full screen for focus mode, zoom, and the read-only queries. Sizes and positions are in device
// pixels, as {width, height} and {x, y}.
#include <cmath>

#include "base/error_or.h"
#include "core/args.h"
#include "shell/plugins.h"
#include "shell/printing.h"
#include "shell/shell_parts.h"
#include "shell/ui_thread.h"

namespace tovrin::shell {

namespace {

// A state change asked of the window manager is answered once the window reports it, so a query
// right after sees the new state; a window manager that ignores the request is not waited for
// longer than this.
constexpr guint kStateWaitMs = 1000;

json size_json(double width, double height) { return {{"width", std::lround(width)}, {"height", std::lround(height)}}; }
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

// The window a call names: the caller's, "main". "window not found" when it names another or none
// exists.
std::expected<GtkMainWindow*, std::string> target_window(PluginCall& call) {
  const auto label = TOVRIN_TRY(Args(call.request).optional_string("label"));
  GtkMainWindow* window = call.shell.window.load();
  if (!window || (label && *label != call.shell.context.window.label)) {
    return std::unexpected(std::string("window not found"));
  }
  return window;
}

// What every window command works on: the main window the call names, with its parts.
struct WindowCall {
  PluginCall& call;
  GtkMainWindow* main;
  GtkWindow* window;
  GtkWidget* widget;
  GdkWindow* gdk;
  GdkDisplay* display;
  int scale;

  void reply(json value) { call.respond(std::move(value)); }
};

using WindowHandler = void (*)(WindowCall& call);

// The handler of a window or web view command that knows its answer before it returns.
template <auto Answer, class Call>
void answered(Call& on) {
  on.call.respond(Answer(on));
}

// A window command's handler: answers "window not found" when the call names another window.
template <WindowHandler Handle>
void on_window(PluginCall& call) {
  auto target = target_window(call);
  if (!target) return call.respond(std::unexpected(std::move(target).error()));
  GtkMainWindow* main = *target;
  GtkWindow* window = main->window();
  GtkWidget* widget = GTK_WIDGET(window);
  WindowCall on{call,
                main,
                window,
                widget,
                gtk_widget_get_window(widget),
                gtk_widget_get_display(widget),
                gtk_widget_get_scale_factor(widget)};
  Handle(on);
}

void minimize(WindowCall& on) {
  change_state(on.window, GDK_WINDOW_STATE_ICONIFIED, true, gtk_window_iconify, on.call.respond);
}

void toggle_maximize(WindowCall& on) {
  if (!gtk_window_get_resizable(on.window)) return on.reply(nullptr);
  const bool maximized = gtk_window_is_maximized(on.window);
  change_state(on.window, GDK_WINDOW_STATE_MAXIMIZED, !maximized,
               maximized ? gtk_window_unmaximize : gtk_window_maximize, on.call.respond);
}

void set_fullscreen(WindowCall& on) {
  auto value = Args(on.call.request).boolean("value");
  if (!value) return on.call.respond(std::unexpected(value.error()));
  change_state(on.window, GDK_WINDOW_STATE_FULLSCREEN, *value, *value ? gtk_window_fullscreen : gtk_window_unfullscreen,
               on.call.respond);
}

void close_window(WindowCall& on) {
  // Answered first: closing the main window ends the application.
  on.reply(nullptr);
  GtkWindow* window = on.window;
  g_object_ref(window);
  defer_on_ui([window] {
    gtk_window_close(window);
    g_object_unref(window);
  });
}

// From the page whenever its layout moves its close button: the shell takes the clicks there itself.
CommandResult set_close_button(WindowCall& on) {
  Args args(on.call.request);
  const double x = TOVRIN_TRY(args.required<double>("x", read_number));
  const double y = TOVRIN_TRY(args.required<double>("y", read_number));
  const double width = TOVRIN_TRY(args.required<double>("width", read_number));
  const double height = TOVRIN_TRY(args.required<double>("height", read_number));
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
    return std::unexpected(std::string("the close button's place must be numbers"));
  }
  on.main->place_close_button(x, y, width, height);
  return json(nullptr);
}

void start_dragging(WindowCall& on) {
  // Called from the page's mouse-down on a drag region: the window follows the pointer.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(on.display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(on.window, 1, x, y, GDK_CURRENT_TIME);
  on.reply(nullptr);
}

// From the page when it opens a dialog of its own accord (a reminder, a start-up prompt): a tooltip
// of the control under the resting pointer would stay drawn over it.
void hide_tooltip(WindowCall& on) {
  on.main->hide_tooltip();
  on.reply(nullptr);
}

void set_overlay_icon(WindowCall& on) {
  on.call.respond(std::unexpected(unsupported(on.call.request.name, "the Linux desktop has no taskbar overlay icon")));
}

// A query of the window's state flags.
template <GdkWindowState Flag>
void has_state(WindowCall& on) {
  on.reply((window_state(on.window) & Flag) != 0);
}

void is_maximized(WindowCall& on) { on.reply(static_cast<bool>(gtk_window_is_maximized(on.window))); }
void is_focused(WindowCall& on) { on.reply(static_cast<bool>(gtk_window_is_active(on.window))); }
void is_decorated(WindowCall& on) { on.reply(static_cast<bool>(gtk_window_get_decorated(on.window))); }
void is_resizable(WindowCall& on) { on.reply(static_cast<bool>(gtk_window_get_resizable(on.window))); }
void is_minimizable(WindowCall& on) { on.reply(true); }
void is_closable(WindowCall& on) { on.reply(static_cast<bool>(gtk_window_get_deletable(on.window))); }
void is_enabled(WindowCall& on) { on.reply(static_cast<bool>(gtk_widget_get_sensitive(on.widget))); }
void is_visible(WindowCall& on) { on.reply(static_cast<bool>(gtk_widget_get_visible(on.widget))); }

void title(WindowCall& on) {
  const char* text = gtk_window_get_title(on.window);
  on.reply(text ? text : "");
}

void theme(WindowCall& on) { on.reply(theme_of(on.widget)); }
void scale_factor(WindowCall& on) { on.reply(static_cast<double>(on.scale)); }

void inner_size(WindowCall& on) {
  GtkAllocation content;
  gtk_widget_get_allocation(GTK_WIDGET(on.main->view()), &content);
  on.reply(size_json(content.width * on.scale, content.height * on.scale));
}

void inner_position(WindowCall& on) {
  // The content area's top-left corner on the screen: the window's origin plus the view's offset.
  int x = 0, y = 0, dx = 0, dy = 0;
  if (on.gdk) gdk_window_get_origin(on.gdk, &x, &y);
  gtk_widget_translate_coordinates(GTK_WIDGET(on.main->view()), on.widget, 0, 0, &dx, &dy);
  on.reply(position_json((x + dx) * on.scale, (y + dy) * on.scale));
}

GdkRectangle frame_of(WindowCall& on) {
  GdkRectangle frame{0, 0, 0, 0};
  if (on.gdk) gdk_window_get_frame_extents(on.gdk, &frame);
  return frame;
}

void outer_size(WindowCall& on) {
  const GdkRectangle frame = frame_of(on);
  on.reply(size_json(frame.width * on.scale, frame.height * on.scale));
}

void outer_position(WindowCall& on) {
  const GdkRectangle frame = frame_of(on);
  on.reply(position_json(frame.x * on.scale, frame.y * on.scale));
}

void current_monitor(WindowCall& on) {
  on.reply(monitor_json(on.gdk ? gdk_display_get_monitor_at_window(on.display, on.gdk) : primary_monitor(on.display)));
}

void primary_monitor_of(WindowCall& on) { on.reply(monitor_json(primary_monitor(on.display))); }

void available_monitors(WindowCall& on) {
  json monitors = json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(on.display); ++i) {
    monitors.push_back(monitor_json(gdk_display_get_monitor(on.display, i)));
  }
  on.reply(std::move(monitors));
}

CommandResult monitor_from_point(WindowCall& on) {
  Args args(on.call.request);
  const double x = TOVRIN_TRY(args.required<double>("x", read_number));
  const double y = TOVRIN_TRY(args.required<double>("y", read_number));
  const int lx = static_cast<int>(std::floor(x / on.scale)), ly = static_cast<int>(std::floor(y / on.scale));
  // GDK answers the nearest monitor; a point on none of them has no monitor.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(on.display, lx, ly);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  const bool inside = lx >= area.x && ly >= area.y && lx < area.x + area.width && ly < area.y + area.height;
  return inside ? monitor_json(monitor) : json(nullptr);
}

void cursor_position(WindowCall& on) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(on.display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  on.reply(position_json(x * on.scale, y * on.scale));
}

void get_all_windows(WindowCall& on) { on.reply(json::array({on.call.shell.context.window.label})); }

// Every window command names its window by "label" (the caller's when absent).
constexpr PluginCommand kWindowCommands[] = {
    {"minimize", on_window<minimize>, "label?"},
    {"toggle_maximize", on_window<toggle_maximize>, "label?"},
    {"internal_toggle_maximize", on_window<toggle_maximize>, "label?"},
    {"set_fullscreen", on_window<set_fullscreen>, "label? value"},
    {"close", on_window<close_window>, "label?"},
    {"set_close_button", on_window<answered<set_close_button>>, "label? x y width height"},
    {"start_dragging", on_window<start_dragging>, "label?"},
    {"hide_tooltip", on_window<hide_tooltip>, "label?"},
    {"set_overlay_icon", on_window<set_overlay_icon>, "label?"},
    {"is_maximized", on_window<is_maximized>, "label?"},
    {"is_minimized", on_window<has_state<GDK_WINDOW_STATE_ICONIFIED>>, "label?"},
    {"is_fullscreen", on_window<has_state<GDK_WINDOW_STATE_FULLSCREEN>>, "label?"},
    {"is_always_on_top", on_window<has_state<GDK_WINDOW_STATE_ABOVE>>, "label?"},
    {"is_focused", on_window<is_focused>, "label?"},
    {"is_decorated", on_window<is_decorated>, "label?"},
    {"is_resizable", on_window<is_resizable>, "label?"},
    {"is_maximizable", on_window<is_resizable>, "label?"},
    {"is_minimizable", on_window<is_minimizable>, "label?"},
    {"is_closable", on_window<is_closable>, "label?"},
    {"is_enabled", on_window<is_enabled>, "label?"},
    {"is_visible", on_window<is_visible>, "label?"},
    {"title", on_window<title>, "label?"},
    {"theme", on_window<theme>, "label?"},
    {"scale_factor", on_window<scale_factor>, "label?"},
    {"inner_size", on_window<inner_size>, "label?"},
    {"inner_position", on_window<inner_position>, "label?"},
    {"outer_size", on_window<outer_size>, "label?"},
    {"outer_position", on_window<outer_position>, "label?"},
    {"current_monitor", on_window<current_monitor>, "label?"},
    {"primary_monitor", on_window<primary_monitor_of>, "label?"},
    {"available_monitors", on_window<available_monitors>, "label?"},
    {"monitor_from_point", on_window<answered<monitor_from_point>>, "label? x y"},
    {"cursor_position", on_window<cursor_position>, "label?"},
    {"get_all_windows", on_window<get_all_windows>, "label?"},
};

// The web view of the main window, with its scale and label.
struct ViewCall {
  PluginCall& call;
  GtkMainWindow* main;
  GtkWidget* view;
  int scale;
};

using ViewHandler = void (*)(ViewCall& call);

template <ViewHandler Handle>
void on_view(PluginCall& call) {
  GtkMainWindow* main = call.shell.window.load();
  if (!main) return call.respond(std::unexpected(std::string("webview not found")));
  GtkWidget* view = GTK_WIDGET(main->view());
  ViewCall on{call, main, view, gtk_widget_get_scale_factor(view)};
  Handle(on);
}

void get_all_webviews(ViewCall& on) {
  const std::string& label = on.call.shell.context.window.label;
  on.call.respond(json::array({{{"label", label}, {"windowLabel", label}}}));
}

CommandResult set_webview_zoom(ViewCall& on) {
  const double value = TOVRIN_TRY(Args(on.call.request).required<double>("value", read_number));
  if (!(value > 0) || !std::isfinite(value)) return std::unexpected(std::string("zoom must be a positive number"));
  webkit_web_view_set_zoom_level(on.main->view(), value);
  return json(nullptr);
}

void webview_size(ViewCall& on) {
  GtkAllocation content;
  gtk_widget_get_allocation(on.view, &content);
  on.call.respond(size_json(content.width * on.scale, content.height * on.scale));
}

void webview_position(ViewCall& on) {
  GtkAllocation content;
  gtk_widget_get_allocation(on.view, &content);
  on.call.respond(position_json(content.x * on.scale, content.y * on.scale));
}

void internal_toggle_devtools(ViewCall& on) {
  on.call.respond(std::unexpected(unsupported(on.call.request.name, "the web inspector is not part of this build")));
}

constexpr PluginCommand kWebviewCommands[] = {
    {"get_all_webviews", on_view<get_all_webviews>, ""},
    {"set_webview_zoom", on_view<answered<set_webview_zoom>>, "value"},
    {"webview_size", on_view<webview_size>, ""},
    {"webview_position", on_view<webview_position>, ""},
    {"internal_toggle_devtools", on_view<internal_toggle_devtools>, ""},
    {"print", print_page, "title?"},
};

}  // namespace

PluginCommands window_commands() { return kWindowCommands; }
PluginCommands webview_commands() { return kWebviewCommands; }

}  // namespace tovrin::shell
