#pragma once
// The updater: asks the manifest endpoints for the newest release, downloads its artifact,
// verifies it with the configured minisign key, and installs it: an AppImage in place of the
// running one, a Debian package through the system to the copy the package installed
// (package_install.h). Built afresh for each
// command from the updater configuration.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_update/semver.h"
#include "config/net_settings.h"
#include "core/json.h"

namespace tovrin::app_update {

// The manifest's entry for this build.
inline constexpr std::string_view kPlatform = "linux-x86_64";
inline constexpr std::size_t kMaxDownload = 512u * 1024 * 1024;

struct Updater {
  config::UpdaterConfig config;
  std::string current_version;
  Version current;
};

struct Update {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  json raw;  // the whole manifest
  std::string url;
  std::string signature;
};

std::expected<Updater, std::string> build_updater(const config::UpdaterConfig& config, std::string current_version);

// nullopt when the newest release is not newer than the running version, or when it was not built
// for this system (its "platforms" have no entry for it).
std::expected<std::optional<Update>, std::string> check(const Updater& updater);

std::expected<std::vector<std::uint8_t>, std::string> download(const Updater& updater, const Update& update);

// The artifact's kind, by the extension of its address's path.
enum class Artifact { AppImage, DebianPackage, Other };
Artifact artifact_of(const Update& update);

// Whether this copy can install `update` itself (the page offers the install only then): an
// AppImage where replaceable_target finds the running one, a Debian package where this copy is
// the one the package installed (`package_copy`, package_install.h).
bool can_install(const Update& update, const char* appimage, bool package_copy);

// The running copy that `update` would replace: the AppImage at `appimage` (the running program's
// $APPIMAGE), when the update is an AppImage and that file's folder takes a new file. Otherwise
// why this copy cannot replace itself.
std::expected<std::filesystem::path, std::string> replaceable_target(const Update& update, const char* appimage);

// Writes the verified bytes over the AppImage at `appimage` (see replaceable_target) and answers
// the program to start in its place.
std::expected<std::filesystem::path, std::string> install(std::span<const std::uint8_t> bytes, const Update& update,
                                                          const char* appimage);

// "404 Not Found": the status and its reason phrase (HTTP/2 replies carry none of their own).
std::string status_line(long status);

}  // namespace tovrin::app_update
