// The app plugin (name, version, identifier, how the app was installed) and the event plugin
// (the page's listen, unlisten and emit), and the families granted but without a meaning here.
#include "base/error_or.h"
#include "core/args.h"
#include "shell/event_listeners.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

// Where the target of emit_to names the main window (a label, or {kind, label}); "Any" reaches it.
bool targets_main(const json& target, const std::string& main_label) {
  // A bare string is taken as a label and must match exactly.
  if (target.is_string()) return target.get<std::string>() == main_label;
  if (!target.is_object()) return false;
  // "Any" is settled before the label is looked at, so such a target needs none.
  if (target.contains("kind") && target["kind"] == "Any") return true;
  // The type is checked before the label is read, because get throws on a value that is not a
  // string. An object with another kind counts by its label alone; without a label it does not
  // reach the window.
  return target.contains("label") && target["label"].is_string() && target["label"].get<std::string>() == main_label;
}

// These three answer straight from the shell's context and read no arguments, so they have no
// failure to report.
void app_version(PluginCall& call) { call.respond(json(call.shell.context.version.text())); }
void app_name(PluginCall& call) { call.respond(json(call.shell.context.product_name)); }
void app_identifier(PluginCall& call) { call.respond(json(call.shell.context.identifier)); }
// Run from a build, not installed from a package: no bundle type.
void app_bundle_type(PluginCall& call) { call.respond(nullptr); }

void app_shell_version(PluginCall& call) {
  // The numbers come from calls into the WebKit library, so they tell the version running, not
  // that of the headers the app was built with.
  call.respond(json(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                    "." + std::to_string(webkit_get_micro_version())));
}

void app_listener(PluginCall& call) {
  // Serves both register_listener and remove_listener; the request's own name in the error tells
  // the page which one was refused.
  call.respond(std::unexpected(
      unsupported(call.request.name, "the desktop raises no app-level events (they belong to mobile systems)")));
}

CommandResult event_listen(PluginCall& call) {
  const auto event = TOVRIN_TRY(Args(call.request).string("event"));
  // The page gets back whatever the listener table returns for the event, or its error when it
  // refuses.
  return json(TOVRIN_TRY(call.shell.event_listeners.listen(event)));
}

CommandResult event_unlisten(PluginCall& call) {
  Args args(call.request);
  const auto event = TOVRIN_TRY(args.string("event"));
  const auto id = TOVRIN_TRY(args.u64("eventId"));
  // Removing a listener twice is harmless, as with the page's own listeners.
  call.shell.event_listeners.unlisten(event, id);
  // The answer is null whether or not a listener was there.
  return json(nullptr);
}

// Emits the event to the page; emit_to only where its target names the main window.
CommandResult emit_event(PluginCall& call, bool to_target) {
  Args args(call.request);
  const auto event = TOVRIN_TRY(args.string("event"));
  // The name is checked before the payload and target are read, so a bad name is the error
  // reported even when the target is missing too.
  if (!valid_event_name(event)) return std::unexpected(invalid_event_name_error());
  const auto payload =
      TOVRIN_TRY(args.optional<json>("payload", [](const json& v) -> std::expected<json, std::string> { return v; }));
  // Stays true for a plain emit, which has no target to test.
  bool deliver = true;
  if (to_target) {
    // The target is required here: without one the command fails before anything is emitted.
    const auto target = TOVRIN_TRY(args.value("target"));
    deliver = targets_main(target, call.shell.context.window.label);
  }
  // A target that names another window is no error: nothing is emitted and the answer is still
  // null. A missing payload reaches the page as null.
  if (deliver) call.shell.host.emit(event, payload.value_or(json(nullptr)));
  return json(nullptr);
}

// answer_now takes a handler with the call as its one parameter, so the flag is bound in these two
// wrappers.
CommandResult event_emit(PluginCall& call) { return emit_event(call, false); }
CommandResult event_emit_to(PluginCall& call) { return emit_event(call, true); }

// The families granted so the page's library loads, without a meaning on this desktop: each of
// their commands answers why.
template <const std::string_view& Reason>
void without_meaning(PluginCall& call) {
  call.respond(std::unexpected(unsupported(call.request.name, Reason)));
}

// These are named constants because a template parameter that is a reference needs an object with
// static storage to refer to; a text written in place would not do.
constexpr std::string_view kNoImages = "images for native menus, tray and taskbar icons are not used here";
constexpr std::string_view kNoMenus = "the page draws its own menus; the app has no native menu bar";
constexpr std::string_view kNoResources = "the page holds no native resources (menus, tray icons, images) to close";
constexpr std::string_view kNoTray = "the app keeps no tray icon; it lives in its one window";

// One handler serves a whole family, so its commands differ only in the name that the error
// carries.
constexpr PluginHandler kImage = without_meaning<kNoImages>;
constexpr PluginHandler kMenu = without_meaning<kNoMenus>;
constexpr PluginHandler kTray = without_meaning<kNoTray>;

// These handlers respond themselves and stand here bare; the event handlers below return a result,
// which answer_now has to pass on.
constexpr PluginCommand kAppCommands[] = {
    {"version", app_version, ""},
    {"name", app_name, ""},
    {"identifier", app_identifier, ""},
    {"bundle_type", app_bundle_type, ""},
    {"shell_version", app_shell_version, ""},
    {"register_listener", app_listener, ""},
    {"remove_listener", app_listener, ""},
};

// The last column names the arguments a handler reads, with "?" after one that may be left out:
// emit_to needs event and target, not payload.
constexpr PluginCommand kEventCommands[] = {
    {"listen", answer_now<event_listen>, "event"},
    {"unlisten", answer_now<event_unlisten>, "event eventId"},
    {"emit", answer_now<event_emit>, "event payload?"},
    {"emit_to", answer_now<event_emit_to>, "event payload? target"},
};

constexpr PluginCommand kImageCommands[] = {
    {"from_bytes", kImage, ""}, {"from_path", kImage, ""}, {"new", kImage, ""},
    {"rgba", kImage, ""},       {"size", kImage, ""},
};

// Each command is listed although all refuse, so that a call to it gets the family's reason.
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

// Names need to be unique only within a family: set_icon stands in the menu table too.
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

// The tables are private to this file, and these functions are how the rest of the shell reaches
// them. A new family needs both a table and a function here.
PluginCommands app_commands() { return kAppCommands; }
PluginCommands event_commands() { return kEventCommands; }
PluginCommands image_commands() { return kImageCommands; }
PluginCommands menu_commands() { return kMenuCommands; }
PluginCommands resources_commands() { return kResourcesCommands; }
PluginCommands tray_commands() { return kTrayCommands; }

}  // namespace tovrin::shell
