#include "app_update/commands.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app_update/minisign.h"
#include "app_update/package_install.h"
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
  // Whether this copy can install the update itself; the page offers the install only then. Only
  // a package update asks the package manager whether this is its copy.
  const bool package_copy =
      artifact_of(u) == Artifact::DebianPackage &&
      running_package_copy(updater.config.package_program, updater.config.package_name).has_value();
  info["canInstall"] = can_install(u, std::getenv("APPIMAGE"), package_copy);
  return info;
}

CommandResult install_app_update(const Args&, CommandContext& ctx) {
  auto updater = TOVRIN_TRY(make_updater());
  auto update = TOVRIN_TRY(check(updater));
  if (!update) return std::unexpected(std::string("Tovrin is already up to date."));
  const Artifact artifact = artifact_of(*update);
  std::filesystem::path program;
  // Asked before the download and taken before the install: the package manager replaces the
  // running program's file, and the new one is started from the same path.
  if (artifact == Artifact::DebianPackage) {
    program = TOVRIN_TRY(running_package_copy(updater.config.package_program, updater.config.package_name));
  }
  auto bytes = TOVRIN_TRY(download(updater, *update));
  // Nothing is written or started before the signature holds.
  TOVRIN_TRY(verify_minisign(bytes, update->signature, updater.config.pubkey));
  switch (artifact) {
    case Artifact::DebianPackage: {
      auto open_file = [&ctx](const std::string& file) { return ctx.host.open_with_system(file); };
      if (TOVRIN_TRY(hand_package_to_system(bytes, open_file)) == PackageHandoff::Opened) return json(nullptr);
      break;
    }
    case Artifact::AppImage:
    case Artifact::Other: program = TOVRIN_TRY(install(bytes, *update, std::getenv("APPIMAGE"))); break;
  }
  TOVRIN_TRY(ctx.host.restart_as(program));
  // The shell is leaving its loop to start the new program; this answer is never sent unless
  // that does not happen.
  std::this_thread::sleep_for(kRestartWait);
  return std::unexpected(std::string("the update was installed, but Tovrin did not restart"));
}

}  // namespace tovrin::app_update
