#pragma once
// The shell's plugins: each answers the "plugin:NAME|CMD" calls of its name once the permission
// check has accepted them. Handlers run on the UI thread; each answers exactly once through
// `respond`, at once or later (a dialog, the clipboard, a file read on the worker pool).
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions.h"
#include "core/command.h"
#include "core/dispatcher.h"

namespace tovrin::shell {

struct Shell;

struct PluginCall {
  Shell& shell;
  const Request& request;
  std::string_view command;            // the part after "|"
  const config::Scope* scope = nullptr;  // the plugin's scope from the permission list
  Responder respond;
};

using PluginHandler = void (*)(PluginCall& call);

struct Plugin {
  std::string_view name;
  PluginHandler handle;  // null for a plugin without page commands (the navigation guard)
};

// The plugins in the order the shell sets them up: the shell's own (app, event, path, window,
// webview and the icon, menu and tray families), then as the start-up registers them: the
// navigation guard, the opener, file access, clipboard, dialog and updater.
const std::vector<Plugin>& registered_plugins();

// Runs an accepted call; a plugin name no plugin bears answers "Command {} not found".
void run_plugin_call(PluginCall& call, std::string_view plugin);

// A JSON number as a double (the reader of numeric arguments).
std::expected<double, std::string> read_number(const json& value);

// The answer of a granted command that means nothing on this desktop.
std::string unsupported(std::string_view name, std::string_view reason);
// The answer of a plugin command its plugin does not know.
std::string unknown_plugin_command(std::string_view name);

// The handlers, one per plugin family (in their own files).
void handle_app(PluginCall& call);
void handle_event(PluginCall& call);
void handle_path(PluginCall& call);
void handle_window(PluginCall& call);
void handle_webview(PluginCall& call);
void handle_without_meaning(PluginCall& call);
void handle_opener(PluginCall& call);
void handle_fs(PluginCall& call);
void handle_clipboard(PluginCall& call);
void handle_dialog(PluginCall& call);
void handle_updater(PluginCall& call);

}  // namespace tovrin::shell
