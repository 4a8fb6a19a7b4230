// The app plugin (name, version, identifier, how the app was installed) and the event plugin
// (the page's listen, unlisten and emit), and the families granted but without a meaning here.
#include "core/args.h"
#include "shell/event_listeners.h"
#include "shell/permission_check.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

// Where the target of emit_to names the main window (a label, or {kind, label}); "Any" reaches it.
bool targets_main(const json& target, const std::string& main_label) {
  if (target.is_string()) return target.get<std::string>() == main_label;
  if (!target.is_object()) return false;
  if (target.contains("kind") && target["kind"] == "Any") return true;
  return target.contains("label") && target["label"].is_string() && target["label"].get<std::string>() == main_label;
}

}  // namespace

void handle_app(PluginCall& call) {
  const config::Context& context = call.shell.context;
  const std::string_view command = call.command;
  if (command == "version") return call.respond(json(context.version.text()));
  if (command == "name") return call.respond(json(context.product_name));
  if (command == "identifier") return call.respond(json(context.identifier));
  // Run from a build, not installed from a package: no bundle type.
  if (command == "bundle_type") return call.respond(nullptr);
  if (command == "shell_version") {
    return call.respond(json(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                             "." + std::to_string(webkit_get_micro_version())));
  }
  if (command == "register_listener" || command == "remove_listener") {
    return call.respond(std::unexpected(
        unsupported(call.request.name, "the desktop raises no app-level events (they belong to mobile systems)")));
  }
  call.respond(std::unexpected(unknown_plugin_command(call.request.name)));
}

void handle_event(PluginCall& call) {
  Args args(call.request);
  const std::string_view command = call.command;
  auto event = args.string("event");
  if (!event) return call.respond(std::unexpected(event.error()));
  if (command == "listen") {
    auto id = call.shell.event_listeners.listen(*event);
    return call.respond(id ? CommandResult(json(*id)) : CommandResult(std::unexpected(id.error())));
  }
  if (command == "unlisten") {
    auto id = args.u64("eventId");
    if (!id) return call.respond(std::unexpected(id.error()));
    // Removing a listener twice is harmless, as with the page's own listeners.
    call.shell.event_listeners.unlisten(*event, *id);
    return call.respond(nullptr);
  }
  if (command == "emit" || command == "emit_to") {
    if (!valid_event_name(*event)) return call.respond(std::unexpected(invalid_event_name_error()));
    auto payload = args.optional<json>("payload", [](const json& v) -> std::expected<json, std::string> { return v; });
    if (!payload) return call.respond(std::unexpected(payload.error()));
    bool deliver = true;
    if (command == "emit_to") {
      auto target = args.value("target");
      if (!target) return call.respond(std::unexpected(target.error()));
      deliver = targets_main(*target, call.shell.context.window.label);
    }
    if (deliver) call.shell.host.emit(*event, payload->value_or(json(nullptr)));
    return call.respond(nullptr);
  }
  call.respond(std::unexpected(unknown_plugin_command(call.request.name)));
}

void handle_without_meaning(PluginCall& call) {
  std::string_view plugin, command;
  split_plugin_command(call.request.name, plugin, command);
  std::string_view reason = "it is not built here";
  if (plugin == "tray") reason = "the app keeps no tray icon; it lives in its one window";
  if (plugin == "menu") reason = "the page draws its own menus; the app has no native menu bar";
  if (plugin == "image") reason = "images for native menus, tray and taskbar icons are not used here";
  if (plugin == "resources") reason = "the page holds no native resources (menus, tray icons, images) to close";
  call.respond(std::unexpected(unsupported(call.request.name, reason)));
}

}  // namespace tovrin::shell
