// The app plugin (name, version, identifier, how the app was installed) and the event plugin
// (the page's listen, unlisten and emit), and the families granted but without a meaning here.
#include "core/args.h"
#include "shell/event_listeners.h"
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

void app_version(PluginCall& call) { call.respond(json(call.shell.context.version.text())); }
void app_name(PluginCall& call) { call.respond(json(call.shell.context.product_name)); }
void app_identifier(PluginCall& call) { call.respond(json(call.shell.context.identifier)); }
// Run from a build, not installed from a package: no bundle type.
void app_bundle_type(PluginCall& call) { call.respond(nullptr); }

void app_shell_version(PluginCall& call) {
  call.respond(json(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                    "." + std::to_string(webkit_get_micro_version())));
}

void app_listener(PluginCall& call) {
  call.respond(std::unexpected(
      unsupported(call.request.name, "the desktop raises no app-level events (they belong to mobile systems)")));
}

void event_listen(PluginCall& call) {
  auto event = Args(call.request).string("event");
  if (!event) return call.respond(std::unexpected(event.error()));
  auto id = call.shell.event_listeners.listen(*event);
  call.respond(id ? CommandResult(json(*id)) : CommandResult(std::unexpected(id.error())));
}

void event_unlisten(PluginCall& call) {
  Args args(call.request);
  auto event = args.string("event");
  if (!event) return call.respond(std::unexpected(event.error()));
  auto id = args.u64("eventId");
  if (!id) return call.respond(std::unexpected(id.error()));
  // Removing a listener twice is harmless, as with the page's own listeners.
  call.shell.event_listeners.unlisten(*event, *id);
  call.respond(nullptr);
}

// Emits the event to the page; emit_to only where its target names the main window.
void emit_event(PluginCall& call, bool to_target) {
  Args args(call.request);
  auto event = args.string("event");
  if (!event) return call.respond(std::unexpected(event.error()));
  if (!valid_event_name(*event)) return call.respond(std::unexpected(invalid_event_name_error()));
  auto payload = args.optional<json>("payload", [](const json& v) -> std::expected<json, std::string> { return v; });
  if (!payload) return call.respond(std::unexpected(payload.error()));
  bool deliver = true;
  if (to_target) {
    auto target = args.value("target");
    if (!target) return call.respond(std::unexpected(target.error()));
    deliver = targets_main(*target, call.shell.context.window.label);
  }
  if (deliver) call.shell.host.emit(*event, payload->value_or(json(nullptr)));
  call.respond(nullptr);
}

void event_emit(PluginCall& call) { emit_event(call, false); }
void event_emit_to(PluginCall& call) { emit_event(call, true); }

// The families granted so the page's library loads, without a meaning on this desktop: each of
// their commands answers why.
template <const std::string_view& Reason>
void without_meaning(PluginCall& call) {
  call.respond(std::unexpected(unsupported(call.request.name, Reason)));
}

constexpr std::string_view kNoImages = "images for native menus, tray and taskbar icons are not used here";
constexpr std::string_view kNoMenus = "the page draws its own menus; the app has no native menu bar";
constexpr std::string_view kNoResources = "the page holds no native resources (menus, tray icons, images) to close";
constexpr std::string_view kNoTray = "the app keeps no tray icon; it lives in its one window";

constexpr PluginHandler kImage = without_meaning<kNoImages>;
constexpr PluginHandler kMenu = without_meaning<kNoMenus>;
constexpr PluginHandler kTray = without_meaning<kNoTray>;

constexpr PluginCommand kAppCommands[] = {
    {"version", app_version, ""},
    {"name", app_name, ""},
    {"identifier", app_identifier, ""},
    {"bundle_type", app_bundle_type, ""},
    {"shell_version", app_shell_version, ""},
    {"register_listener", app_listener, ""},
    {"remove_listener", app_listener, ""},
};

constexpr PluginCommand kEventCommands[] = {
    {"listen", event_listen, "event"},
    {"unlisten", event_unlisten, "event eventId"},
    {"emit", event_emit, "event payload?"},
    {"emit_to", event_emit_to, "event payload? target"},
};

constexpr PluginCommand kImageCommands[] = {
    {"from_bytes", kImage, ""}, {"from_path", kImage, ""}, {"new", kImage, ""},
    {"rgba", kImage, ""},       {"size", kImage, ""},
};

constexpr PluginCommand kMenuCommands[] = {
    {"append", kMenu, ""},
    {"create_default", kMenu, ""},
    {"get", kMenu, ""},
    {"insert", kMenu, ""},
    {"is_checked", kMenu, ""},
    {"is_enabled", kMenu, ""},
    {"items", kMenu, ""},
    {"new", kMenu, ""},
    {"popup", kMenu, ""},
    {"prepend", kMenu, ""},
    {"remove", kMenu, ""},
    {"remove_at", kMenu, ""},
    {"set_accelerator", kMenu, ""},
    {"set_as_app_menu", kMenu, ""},
    {"set_as_help_menu_for_nsapp", kMenu, ""},
    {"set_as_window_menu", kMenu, ""},
    {"set_as_windows_menu_for_nsapp", kMenu, ""},
    {"set_checked", kMenu, ""},
    {"set_enabled", kMenu, ""},
    {"set_icon", kMenu, ""},
    {"set_text", kMenu, ""},
    {"text", kMenu, ""},
};

constexpr PluginCommand kResourcesCommands[] = {
    {"close", without_meaning<kNoResources>, ""},
};

constexpr PluginCommand kTrayCommands[] = {
    {"get_by_id", kTray, ""},
    {"new", kTray, ""},
    {"remove_by_id", kTray, ""},
    {"set_icon", kTray, ""},
    {"set_icon_as_template", kTray, ""},
    {"set_menu", kTray, ""},
    {"set_show_menu_on_left_click", kTray, ""},
    {"set_temp_dir_path", kTray, ""},
    {"set_title", kTray, ""},
    {"set_tooltip", kTray, ""},
    {"set_visible", kTray, ""},
};

}  // namespace

PluginCommands app_commands() { return kAppCommands; }
PluginCommands event_commands() { return kEventCommands; }
PluginCommands image_commands() { return kImageCommands; }
PluginCommands menu_commands() { return kMenuCommands; }
PluginCommands resources_commands() { return kResourcesCommands; }
PluginCommands tray_commands() { return kTrayCommands; }

}  // namespace tovrin::shell
