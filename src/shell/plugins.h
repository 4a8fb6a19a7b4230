#pragma once
// The shell's plugins: each answers the "plugin:NAME|CMD" calls of its name once the permission
// check has accepted them. Handlers run on the UI thread; each answers exactly once through
// `respond`, at once or later (a dialog, the clipboard, a file read on the worker pool).
#include <span>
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
  std::string_view command;              // the part after "|"
  const config::Scope* scope = nullptr;  // the plugin's scope from the permission list
  Responder respond;
};

using PluginHandler = void (*)(PluginCall& call);

// The handler of a command that knows its answer before it returns: what `Answer` returns is the
// answer, so its failures propagate with TOVRIN_TRY.
template <CommandResult (*Answer)(PluginCall&)>
void answer_now(PluginCall& call) {
  call.respond(Answer(call));
}

// What a command that answers later (from the worker pool, a dialog, a window's state) returns: done
// once it has handed `respond` on, or the failure that answers the call before that.
using Started = std::expected<void, std::string>;

// The handler of such a command: its checks before it hands `respond` on propagate with TOVRIN_TRY,
// and the failure is the answer.
template <Started (*Start)(PluginCall&)>
void answer_later(PluginCall& call) {
  if (auto started = Start(call); !started) call.respond(std::unexpected(std::move(started).error()));
}

// One page command of a plugin: its name (the part after "|"), the function that answers it, and
// the argument keys it reads, in the order it reads them, separated by spaces; an optional key
// ends in "?" (as in the application's command table).
struct PluginCommand {
  std::string_view name;
  PluginHandler handle;
  std::string_view arg_keys;
};

using PluginCommands = std::span<const PluginCommand>;

struct Plugin {
  std::string_view name;
  PluginCommands commands;  // empty for a plugin without page commands (the navigation guard, the updater)
};

// The plugins in the order the shell sets them up: the shell's own (app, event, path, window,
// webview and the icon, menu and tray families), then as the start-up registers them: the
// navigation guard, the opener, file access, clipboard, dialog and updater.
const std::vector<Plugin>& registered_plugins();

// The command of that plugin by its name; null when the plugin or its command is unknown.
const PluginCommand* find_plugin_command(std::string_view plugin, std::string_view command);

// Runs an accepted call; a command no plugin answers gives "Command {} not found".
void run_plugin_call(PluginCall& call, std::string_view plugin);

// A JSON number as a double (the reader of numeric arguments).
std::expected<double, std::string> read_number(const json& value);

// The answer of a granted command that means nothing on this desktop.
std::string unsupported(std::string_view name, std::string_view reason);

// The commands of each plugin family (in their own files).
PluginCommands app_commands();
PluginCommands event_commands();
PluginCommands path_commands();
PluginCommands window_commands();
PluginCommands webview_commands();
PluginCommands image_commands();
PluginCommands menu_commands();
PluginCommands resources_commands();
PluginCommands tray_commands();
PluginCommands opener_commands();
PluginCommands fs_commands();
PluginCommands clipboard_commands();
PluginCommands dialog_commands();

}  // namespace tovrin::shell
