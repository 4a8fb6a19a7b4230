#pragma once
// The embedded front-end as compiled into the executable: brotli-compressed assets by path, and the
// script hashes that the shell adds to the content-security policy of the pages it serves.
#include <cstdint>
#include <span>
#include <string_view>

namespace tovrin::config {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html"
  std::span<const std::uint8_t> brotli;
};

enum class HashKind { Script, Style };

struct HashSource {
  HashKind kind;
  std::string_view source;  // 'sha256-<base64>'
};

struct PageHashSources {
  std::string_view page;
  std::span<const HashSource> sources;
};

// Refers only to compiled-in data, so it owns nothing and is copied freely.
struct FrontEndAssets {
  std::span<const EmbeddedAsset> assets;
  std::span<const HashSource> global_hashes;
  std::span<const PageHashSources> page_hashes;
};

// The table generated from dist/ at build time.
FrontEndAssets embedded_front_end();

}  // namespace tovrin::config
