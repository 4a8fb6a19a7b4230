/*
 * Builds the application context from constants and serves the embedded front-end out of it.
 * create_generated_context() parses the version and development URL, fills in the window, policy
 * and permissions, and hands the assets to an AssetSource that the context owns. That source
 * indexes the assets by path once, then decompresses the requested one on each get(), with no
 * cache. Failures come back as nullopt or an error text.
 */
#include "config/context.h"

#include <brotli/decode.h>

#include <charconv>
#include <string>

#include "base/error_or.h"

namespace tovrin::config {

std::string Version::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  // Pointers to the three fields let one loop fill them in order. For "0.1.2" pos ends the rounds
  // at 1, 3 and 5, and 5 is the text's length, so it is accepted.
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, *parts[i]);
    // from_chars takes no sign or space for an unsigned type, and reports an empty part or a
    // number beyond 64 bits as an error.
    if (ec != std::errc{} || end == first) return std::nullopt;
    // No leading zeros in a semantic version.
    if (*first == '0' && end - first > 1) return std::nullopt;
    pos = static_cast<std::size_t>(end - text.data());
  }
  // Text left after the third number is refused, so "1.2.3-beta" gives nullopt.
  if (pos != text.size()) return std::nullopt;
  return v;
}

AssetSource::AssetSource(FrontEndAssets assets) : assets_(assets) {
  // The keys are views, so the path text must outlive this object. emplace keeps the first of two
  // assets with the same path.
  for (std::size_t i = 0; i < assets_.assets.size(); ++i) index_.emplace(assets_.assets[i].path, i);
}

std::optional<std::string> AssetSource::get(std::string_view path) const {
  auto it = index_.find(path);
  if (it == index_.end()) return std::nullopt;
  const auto& compressed = assets_.assets[it->second].brotli;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  BrotliDecoderResult result;
  // Each round drains up to 64 KiB of output and appends only the part filled: 150,000 bytes
  // arrive as 65,536, 65,536 and 18,928.
  do {
    std::uint8_t buffer[65536];
    std::uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // The decoder was given the whole input at the start, so a request for more means truncated
  // data. It fails like corrupt data does, and the partial output is dropped.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::vector<std::string_view> AssetSource::list() const {
  std::vector<std::string_view> paths;
  for (const auto& asset : assets_.assets) paths.push_back(asset.path);
  return paths;
}

std::vector<HashSource> AssetSource::hash_sources(std::string_view page) const {
  // Global hashes come first, then those of the entries matching the page; an unknown page gets
  // the global ones alone.
  std::vector<HashSource> sources(assets_.global_hashes.begin(), assets_.global_hashes.end());
  for (const auto& entry : assets_.page_hashes) {
    if (entry.page == page) sources.insert(sources.end(), entry.sources.begin(), entry.sources.end());
  }
  return sources;
}

namespace {

constexpr std::string_view kVersion = "0.1.2";
constexpr std::string_view kDevUrl = "http://localhost:1420";
constexpr std::string_view kWindowPattern = "main";

// The development server address: "http://host:port". Only its host and port are kept.
std::expected<void, std::string> parse_dev_url(std::string_view url, Context& ctx) {
  constexpr std::string_view scheme = "http://";
  if (!url.starts_with(scheme)) return std::unexpected(std::string("development URL has no http scheme"));
  auto rest = url.substr(scheme.size());
  // The last colon splits host from port: "localhost:1420" gives "localhost" and 1420. A colon at
  // position 0 would mean an empty host.
  auto colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::unexpected(std::string("development URL has no port"));
  std::uint16_t port = 0;
  auto digits = rest.substr(colon + 1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The digits must fill the rest of the text, so "1420/" fails, as does an empty port or one
  // above 65535.
  if (ec != std::errc{} || end != digits.data() + digits.size())
    return std::unexpected(std::string("development URL port does not parse"));
  // ctx is written only after every check has passed, so a failed parse leaves it unchanged.
  ctx.dev_url = std::string(url);
  ctx.dev_url_host = std::string(rest.substr(0, colon));
  ctx.dev_url_port = port;
  return {};
}

}  // namespace

std::expected<Context, std::string> create_generated_context(FrontEndAssets assets) {
  Context ctx;
  ctx.product_name = "Tovrin";
  auto version = parse_version(kVersion);
  if (!version) return std::unexpected(std::string("compiled-in version does not parse"));
  ctx.version = *version;
  ctx.identifier = "com.pemro.notes";
  TOVRIN_TRY(parse_dev_url(kDevUrl, ctx));
  if (kWindowPattern.empty()) return std::unexpected(std::string("window pattern is empty"));
  // Designated initializers must follow the order of the fields in WindowConfig, or this does not
  // compile.
  ctx.window = WindowConfig{
      .label = std::string(kWindowPattern),
      .url = "index.html",
      .title = "Tovrin",
      .width = 1200.0,
      .height = 700.0,
      .min_width = 400.0,
      .min_height = 300.0,
      .center = true,
      .drag_drop_enabled = false,
      .background = {26, 25, 23, 255},
  };
  // base-uri and form-action do not fall back to default-src, so they need entries of their own.
  // 'wasm-unsafe-eval' lets WebAssembly compile while JavaScript eval stays blocked.
  ctx.content_security_policy = {
      {"base-uri", "'none'"},
      {"connect-src",
       "'self' ipc: http://ipc.localhost asset: http://asset.localhost data: blob: https: "
       "http://localhost:* http://127.0.0.1:*"},
      {"default-src", "'self'"},
      {"font-src", "'self' data:"},
      {"form-action", "'none'"},
      {"frame-src",
       "https://www.youtube-nocookie.com https://player.vimeo.com https://tovrin.app "
       "https://pemro-notes.vercel.app"},
      {"img-src", "'self' asset: http://asset.localhost data: blob: https: http:"},
      {"media-src", "'self' asset: http://asset.localhost data: blob:"},
      {"object-src", "'none'"},
      {"script-src", "'self' 'wasm-unsafe-eval'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"worker-src", "'self' blob:"},
  };
  ctx.protected_directives = {"style-src"};
  ctx.asset_protocol_scope = {
      "$DOCUMENT/Tovrin/.assets/**",
      "$DOCUMENT/Pemro/.assets/**",
      "$DOCUMENT/Vestimor/.assets/**",
  };
  ctx.permissions = resolved_permissions();
  ctx.assets = std::make_unique<AssetSource>(assets);
  return ctx;
}

}  // namespace tovrin::config
