/*
 * Looks for a newer release, loads its artifact into memory and can put an AppImage in place of
 * the running one. build_updater turns the configuration into an Updater that check and download
 * only read. check walks the endpoints and returns an Update carrying the artifact's address and
 * signature. download fetches that address, and install writes whatever bytes it is handed, so the
 * signature has to be checked between those two calls. can_install and install both decide through
 * replaceable_target.
 */
#include "app_update/updater.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app_update/minisign.h"
#include "base/error_or.h"
#include "platform/http_client.h"
#include "platform/replace_file.h"

namespace tovrin::app_update {

namespace {

constexpr std::size_t kMaxManifest = 1024 * 1024;
constexpr long kMaxRedirects = 5;
constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr auto kLowSpeedTime = std::chrono::seconds(60);

std::string user_agent(const Updater& updater) { return "tovrin-updater/" + updater.current_version; }

// check and download both start from this request and then set their own max_body. It limits
// connecting and low speed but sets no total time, so a large artifact on a slow line gets no
// deadline here.
platform::HttpRequest get(const Updater& updater, std::string url, const char* accept) {
  platform::HttpRequest request;
  request.url = std::move(url);
  request.headers.emplace_back("Accept", accept);
  request.user_agent = user_agent(updater);
  request.connect_timeout = kConnectTimeout;
  request.low_speed_time = kLowSpeedTime;
  request.low_speed_bytes = 1;
  return request;
}

// version is the parsed form of version_text, kept for comparing. raw stays whole because
// platform_entry reads it later and the Update hands it on.
struct Manifest {
  Version version;
  std::string version_text;
  std::optional<std::string> notes;
  json raw;
};

// Checks what is needed to compare versions and leaves the address and signature to
// platform_entry. A failure here makes check try the next endpoint, whereas a bad platform entry
// ends the check, and is only looked at once the version has proved newer.
std::expected<Manifest, std::string> read_manifest(const std::string& body) {
  const std::string prefix = "failed to deserialize update response: ";
  json raw = json::parse(body, nullptr, false);
  if (raw.is_discarded()) return std::unexpected(prefix + "the response is not JSON");
  if (!raw.is_object()) return std::unexpected(prefix + "expected a JSON object");
  auto version = raw.find("version");
  if (version == raw.end()) return std::unexpected(prefix + "missing field `version`");
  if (!version->is_string()) return std::unexpected(prefix + "`version` is not a string");
  std::string text = version->get<std::string>();
  // Drops one lower-case v: "v1.4.0" becomes "1.4.0", and that shorter text is also what the
  // Update carries.
  if (text.starts_with('v')) text.erase(0, 1);
  auto parsed = parse_version(text);
  if (!parsed) return std::unexpected(prefix + "`version` is not a semantic version");
  Manifest manifest{std::move(*parsed), std::move(text), std::nullopt, json()};
  if (auto notes = raw.find("notes"); notes != raw.end() && !notes->is_null()) {
    if (!notes->is_string()) return std::unexpected(prefix + "`notes` is not a string");
    manifest.notes = notes->get<std::string>();
  }
  // An explicit null is refused here, unlike for notes, so platform_entry finds an object whenever
  // the key exists.
  if (auto platforms = raw.find("platforms"); platforms != raw.end() && !platforms->is_object()) {
    return std::unexpected(prefix + "`platforms` is not an object");
  }
  // Moved last, because the iterators above point into raw.
  manifest.raw = std::move(raw);
  return manifest;
}

// The entry for this build: from "platforms" when the manifest has it, else the top level.
// nullopt when "platforms" names no artifact for this system: that release is not for it.
std::expected<std::optional<std::pair<std::string, std::string>>, std::string> platform_entry(const json& raw) {
  const json* entry = &raw;
  if (auto platforms = raw.find("platforms"); platforms != raw.end()) {
    auto found = platforms->find(std::string(kPlatform));
    if (found == platforms->end()) return std::nullopt;
    if (!found->is_object()) {
      return std::unexpected(
          fmt::format("the platform `{}` on the response `platforms` object is not an object", kPlatform));
    }
    entry = &*found;
  }
  auto url = entry->find("url");
  if (url == entry->end() || !url->is_string()) {
    return std::unexpected(std::string("the `url` field was not set on the updater response"));
  }
  auto signature = entry->find("signature");
  if (signature == entry->end() || !signature->is_string()) {
    return std::unexpected(std::string("the `signature` field was not set on the updater response"));
  }
  if (!url->get<std::string>().starts_with("https://")) {
    return std::unexpected(std::string("the update's address does not use https"));
  }
  return std::pair{url->get<std::string>(), signature->get<std::string>()};
}

// Folds only ASCII letters, so the answer does not depend on the locale. For "tovrin.DEB" and
// ".deb" it drops 10 - 4 = 6 characters and compares the last four; the length test keeps that
// subtraction from wrapping.
bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(end[i])) return false;
  }
  return true;
}

}  // namespace

std::string status_line(long status) {
  static const std::pair<long, const char*> kReasons[] = {
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {410, "Gone"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {204, "No Content"},
      {206, "Partial Content"},
  };
  for (const auto& [code, reason] : kReasons) {
    if (code == status) return fmt::format("{} {}", status, reason);
  }
  return std::to_string(status);
}

// One endpoint without https refuses the whole configuration instead of being skipped. The key is
// only tested for being present. An Updater made here has at least one endpoint, and its current
// is parsed from current_version.
std::expected<Updater, std::string> build_updater(const config::UpdaterConfig& config, std::string current_version) {
  if (config.endpoints.empty()) return std::unexpected(std::string("the updater has no endpoints set"));
  for (const auto& endpoint : config.endpoints) {
    if (!endpoint.starts_with("https://")) {
      return std::unexpected(fmt::format("the updater endpoint `{}` does not use https", endpoint));
    }
  }
  if (config.pubkey.empty()) return std::unexpected(std::string("the updater has no public key set"));
  auto current = parse_version(current_version);
  if (!current)
    return std::unexpected(fmt::format("the running version `{}` is not a semantic version", current_version));
  return Updater{config, std::move(current_version), std::move(*current)};
}

// Asks the endpoints in configured order and stops at the first readable manifest, even when that
// one offers nothing newer. Each failure overwrites last_error, so if the first of two endpoints
// answers 503 and the second cannot be reached, the caller hears only about the second.
std::expected<std::optional<Update>, std::string> check(const Updater& updater) {
  std::string last_error = "could not fetch a valid release manifest from any endpoint";
  std::optional<Manifest> manifest;
  for (const auto& endpoint : updater.config.endpoints) {
    auto request = get(updater, endpoint, "application/json");
    request.max_body = kMaxManifest;
    auto response = platform::http_send(request);
    if (!response) {
      last_error = fmt::format("could not reach the update endpoint: {}", response.error().message);
      continue;
    }
    if (response->status < 200 || response->status > 299) {
      last_error = fmt::format("the update endpoint answered with status: {}", status_line(response->status));
      continue;
    }
    auto read = read_manifest(response->body);
    if (!read) {
      last_error = read.error();
      continue;
    }
    manifest = std::move(*read);
    break;
  }
  if (!manifest) return std::unexpected(last_error);
  // An equal version counts as nothing to do, as does an older one: running 1.4.0, a manifest with
  // 1.4.0 or 1.3.9 ends here and 1.5.0 goes on.
  if (compare(manifest->version, updater.current) != std::strong_ordering::greater) return std::optional<Update>{};
  auto entry = TOVRIN_TRY(platform_entry(manifest->raw));
  if (!entry) return std::optional<Update>{};
  return std::optional<Update>(Update{manifest->version_text, updater.current_version, std::move(manifest->notes),
                                      std::move(manifest->raw), std::move(entry->first), std::move(entry->second)});
}

std::expected<std::vector<std::uint8_t>, std::string> download(const Updater& updater, const Update& update) {
  auto request = get(updater, update.url, "application/octet-stream");
  request.max_redirects = kMaxRedirects;
  request.max_body = kMaxDownload;
  auto response = platform::http_send(request);
  if (!response) {
    if (response.error().kind == platform::HttpError::Kind::TooLarge) {
      return std::unexpected(std::string("the update is too large"));
    }
    return std::unexpected(fmt::format("the update could not be downloaded: {}", response.error().message));
  }
  if (response->status < 200 || response->status > 299) {
    return std::unexpected("Download request failed with status: " + status_line(response->status));
  }
  return std::vector<std::uint8_t>(response->body.begin(), response->body.end());
}

Artifact artifact_of(const Update& update) {
  std::string_view path = update.url;
  path = path.substr(0, path.find_first_of("?#"));
  if (path.ends_with(".AppImage")) return Artifact::AppImage;
  if (ends_with_ignoring_case(path, ".deb")) return Artifact::DebianPackage;
  return Artifact::Other;
}

// Asks replaceable_target, as install does, so the offer and the installation follow one rule; the
// reason for a refusal is dropped here.
bool can_install(const Update& update, const char* appimage, bool package_copy) {
  switch (artifact_of(update)) {
    case Artifact::AppImage: return replaceable_target(update, appimage).has_value();
    case Artifact::DebianPackage: return package_copy;
    case Artifact::Other: return false;
  }
  return false;
}

// What counts is the folder, not the file: a rename changes the folder's entries, which takes
// write and search permission there. install calls this again, because the permission may have
// changed since can_install asked.
std::expected<std::filesystem::path, std::string> replaceable_target(const Update& update, const char* appimage) {
  if (artifact_of(update) != Artifact::AppImage) {
    return std::unexpected(
        std::string("the update is not an AppImage, which is what this copy can replace itself with"));
  }
  if (!appimage || !*appimage) {
    return std::unexpected(std::string("Tovrin is not running as an AppImage, so it cannot replace itself"));
  }
  const std::filesystem::path target(appimage);
  // A relative path would depend on the process's working directory at the time of the install.
  if (!target.is_absolute()) return std::unexpected(std::string("the running AppImage's path is not absolute"));
  // The new file is written beside the running one and renamed over it.
  if (::access(target.parent_path().c_str(), W_OK | X_OK) != 0) {
    return std::unexpected(std::string("Tovrin cannot write to the folder of its AppImage"));
  }
  return target;
}

std::expected<std::filesystem::path, std::string> install(std::span<const std::uint8_t> bytes, const Update& update,
                                                          const char* appimage) {
  const auto target = TOVRIN_TRY(replaceable_target(update, appimage));
  // Beside the target, so the rename stays on one file system; created owner-only. The rename
  // and the folder are flushed before the new program starts.
  auto failed = [](const platform::ReplaceFailure& failure) {
    return std::unexpected(fmt::format("the update could not be written: {}", std::strerror(failure.error)));
  };
  auto file = platform::FileReplacement::begin(target, {.unique_pattern = ".tovrin-update-XXXXXX"});
  if (!file) return failed(file.error());
  if (auto written = file->write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      !written) {
    return failed(written.error());
  }
  // 0755 lets everyone run the file and only its owner change it. This must come before commit,
  // since the file is created owner-only and would otherwise take its final name without being
  // executable.
  if (::fchmod(file->fd(), 0755) != 0) return failed({platform::ReplaceFailure::Step::Write, errno});
  // The running AppImage keeps its place until here, so a failure in an earlier step leaves it as
  // it was.
  if (auto placed = file->commit(); !placed) return failed(placed.error());
  return target;
}

}  // namespace tovrin::app_update
