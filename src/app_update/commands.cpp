#include "app_update/commands.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app_update/minisign.h"
#include "app_update/updater.h"
#include "base/error_or.h"
#include "core/host.h"

namespace tovrin::app_update {

namespace {

constexpr auto kRestartWait = std::chrono::seconds(60);

std::expected<Updater, std::string> make_updater() {
  return build_updater(config::updater_config(), TOVRIN_APP_VERSION);
}

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

}  // namespace

CommandResult check_app_update(const Args&, CommandContext&) {
  auto updater = TOVRIN_TRY(make_updater());
  auto update = TOVRIN_TRY(check(updater));
  if (!update) return json(nullptr);
  const Update& u = *update;
  json info = json::object();
  info["version"] = u.version;
  info["currentVersion"] = u.current_version;
  info["notes"] = optional_text(u.notes);
  auto notes_ar = u.raw.find("notes_ar");
  info["notesAr"] = notes_ar != u.raw.end() && notes_ar->is_string() ? *notes_ar : json(nullptr);
  // Whether this copy can install the update itself; the page offers the install only then.
  info["canInstall"] = replaceable_target(u, std::getenv("APPIMAGE")).has_value();
  return info;
}

CommandResult install_app_update(const Args&, CommandContext& ctx) {
  auto updater = TOVRIN_TRY(make_updater());
  auto update = TOVRIN_TRY(check(updater));
  if (!update) return std::unexpected(std::string("Tovrin is already up to date."));
  auto bytes = TOVRIN_TRY(download(updater, *update));
  // Nothing is written or started before the signature holds.
  TOVRIN_TRY(verify_minisign(bytes, update->signature, updater.config.pubkey));
  auto program = TOVRIN_TRY(install(bytes, *update, std::getenv("APPIMAGE")));
  TOVRIN_TRY(ctx.host.restart_as(program));
  // The shell is leaving its loop to start the new program; this answer is never sent unless
  // that does not happen.
  std::this_thread::sleep_for(kRestartWait);
  return std::unexpected(std::string("the update was installed, but Tovrin did not restart"));
}

}  // namespace tovrin::app_update
