#include "shell/plugins.h"

#include <fmt/format.h>

#include "core/dispatcher.h"
#include "core/json_values.h"

namespace tovrin::shell {

const std::vector<Plugin>& registered_plugins() {
  static const std::vector<Plugin> plugins = {
      {"app", handle_app},
      {"event", handle_event},
      {"path", handle_path},
      {"window", handle_window},
      {"webview", handle_webview},
      {"image", handle_without_meaning},
      {"menu", handle_without_meaning},
      {"resources", handle_without_meaning},
      {"tray", handle_without_meaning},
      // Registered by the start-up, in this order: the guard first, so no page of another
      // origin is ever shown while the others are set up.
      {"navigation-guard", nullptr},
      {"opener", handle_opener},
      {"fs", handle_fs},
      {"clipboard-manager", handle_clipboard},
      {"dialog", handle_dialog},
      {"updater", handle_updater},
  };
  return plugins;
}

void run_plugin_call(PluginCall& call, std::string_view plugin) {
  for (const auto& entry : registered_plugins()) {
    if (entry.name == plugin && entry.handle) {
      entry.handle(call);
      return;
    }
  }
  call.respond(std::unexpected(command_not_found(call.request.name)));
}

std::expected<double, std::string> read_number(const json& value) {
  if (!value.is_number()) return std::unexpected(json_values::invalid_type(value, "f64"));
  return value.get<double>();
}

std::string unsupported(std::string_view name, std::string_view reason) {
  return fmt::format("Command {} is not supported on this desktop: {}", name, reason);
}

std::string unknown_plugin_command(std::string_view name) { return command_not_found(name); }

// The updater is registered for the app's own update commands; the page may call none of its
// commands, so the permission check refuses every call before it gets here.
void handle_updater(PluginCall& call) {
  call.respond(std::unexpected(unsupported(call.request.name, "updates go through the app's own commands")));
}

}  // namespace tovrin::shell
