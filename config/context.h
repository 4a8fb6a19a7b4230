#pragma once
// The compiled-in application context: identity, the one window, the security settings and the
// embedded front-end. Built once at start-up, on a thread of its own, then only read.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/front_end_assets.h"
#include "config/permissions.h"

namespace tovrin::config {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string text() const;
};

struct Rgba {
  std::uint8_t red, green, blue, alpha;
};

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  double width, height;
  double min_width, min_height;
  bool center;
  bool drag_drop_enabled;
  Rgba background;
};

// Serves the embedded assets: decompressed bytes by path, the list of paths, and the hash sources
// that the policy of one page receives.
class AssetSource {
 public:
  explicit AssetSource(FrontEndAssets assets);
  std::optional<std::string> get(std::string_view path) const;
  std::vector<std::string_view> list() const;
  std::vector<HashSource> hash_sources(std::string_view page) const;

 private:
  FrontEndAssets assets_;
  std::map<std::string_view, std::size_t> index_;
};

struct Context {
  std::string product_name;
  Version version;
  std::string identifier;
  WindowConfig window;
  std::string dev_url;
  std::string dev_url_host;
  std::uint16_t dev_url_port = 0;
  // Directive name to source list; std::map keeps the configuration's alphabetical order.
  std::map<std::string, std::string> content_security_policy;
  std::vector<std::string> protected_directives;
  std::vector<std::string> asset_protocol_scope;
  PermissionList permissions;
  std::unique_ptr<AssetSource> assets;
};

// Builds the whole context from compiled-in values. The error names a compiled-in text that does
// not parse.
std::expected<Context, std::string> create_generated_context(FrontEndAssets assets);

// Parses "major.minor.patch"; nullopt when the text is not such a version.
std::optional<Version> parse_version(std::string_view text);

}  // namespace tovrin::config
