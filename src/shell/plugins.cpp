#include "shell/plugins.h"

#include <fmt/format.h>

#include "core/dispatcher.h"
#include "core/json_values.h"

namespace tovrin::shell {

const std::vector<Plugin>& registered_plugins() {
  static const std::vector<Plugin> plugins = {
      {"app", app_commands()},
      {"event", event_commands()},
      {"path", path_commands()},
      {"window", window_commands()},
      {"webview", webview_commands()},
      {"image", image_commands()},
      {"menu", menu_commands()},
      {"resources", resources_commands()},
      {"tray", tray_commands()},
      // Registered by the start-up, in this order: the guard first, so no page of another
      // origin is ever shown while the others are set up.
      {"navigation-guard", {}},
      {"opener", opener_commands()},
      {"fs", fs_commands()},
      {"clipboard-manager", clipboard_commands()},
      {"dialog", dialog_commands()},
      // Registered for the app's own update commands: the page may call none of its commands.
      {"updater", {}},
  };
  return plugins;
}

const PluginCommand* find_plugin_command(std::string_view plugin, std::string_view command) {
  for (const auto& entry : registered_plugins()) {
    if (entry.name != plugin) continue;
    for (const auto& candidate : entry.commands) {
      if (candidate.name == command) return &candidate;
    }
  }
  return nullptr;
}

void run_plugin_call(PluginCall& call, std::string_view plugin) {
  const PluginCommand* command = find_plugin_command(plugin, call.command);
  if (!command) return call.respond(std::unexpected(command_not_found(call.request.name)));
  command->handle(call);
}

std::expected<double, std::string> read_number(const json& value) {
  if (!value.is_number()) return std::unexpected(json_values::invalid_type(value, "f64"));
  return value.get<double>();
}

std::string unsupported(std::string_view name, std::string_view reason) {
  return fmt::format("Command {} is not supported on this desktop: {}", name, reason);
}

}  // namespace tovrin::shell
