#include "config/permissions.h"

#include <string_view>
#include <utility>

namespace tovrin::config {

namespace {

struct PluginGrants {
  std::string_view plugin;
  std::vector<std::string_view> commands;
};

// Every command the main window's page may call, by plugin; each has its handler in the shell's plugin
// tables, and a test holds the two to the same names. The window and web-view commands
// are the read-only queries plus what the page's own title bar, focus mode, zoom and tooltips need;
// showing, hiding, moving, resizing or titling the window, and creating windows, are not granted.
// The clipboard holds text and HTML, and gives a copied image; the dialogs are open and save (no message boxes: the
// page's alert and confirm are the web view's own); file access is limited to files picked in
// those dialogs. Nothing of the updater: updates go through the app's own commands.
const std::vector<PluginGrants>& granted_table() {
  static const std::vector<PluginGrants> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"}},
      {"clipboard-manager", {"read_html", "read_image", "read_text", "write_html", "write_text"}},
      {"dialog", {"open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs", {"read_dir", "read_file", "read_file_range", "read_text_file", "write_beside", "write_text_file"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      // open_image_asset opens a note's picture, named by its reference, with its default program;
      // the opener itself admits only image files inside the notes folders' asset folders.
      // open_picture_copy hands that program a private copy of a picture held in a note itself. No
      // open_path: the page never names a file to open.
      {"opener", {"open_url", "reveal_item_in_dir", "open_image_asset", "open_picture_copy"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       // print shows the system's print dialog for the page (a note marked for printing).
       {"get_all_webviews", "internal_toggle_devtools", "print", "set_webview_zoom", "webview_position",
        "webview_size"}},
      {"window",
       {"available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide_tooltip",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "set_close_button",
        "set_fullscreen",
        "set_overlay_icon",
        "start_dragging",
        "theme",
        "title",
        "toggle_maximize"}},
  };
  return table;
}

constexpr std::string_view kMainWindow = "main";

}  // namespace

PermissionList resolved_permissions() {
  PermissionList list;
  for (const auto& [plugin, commands] : granted_table()) {
    for (auto command : commands) {
      Grant grant;
      grant.windows = {std::string(kMainWindow)};
      grant.context = ExecutionContext::Local;
      list.allowed["plugin:" + std::string(plugin) + "|" + std::string(command)] = {grant};
    }
  }
  list.plugin_scopes["opener"] = Scope{
      .allow = {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}},
      .deny = {},
  };
  list.app_permissions = false;
  return list;
}

}  // namespace tovrin::config
