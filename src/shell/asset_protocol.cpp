#include "shell/asset_protocol.h"

#include <sys/stat.h>

#include <gio/gio.h>

#include <cctype>
#include <system_error>

#include "core/image_types.h"
#include "notes_folder/file_scope.h"
#include "shell/front_end_server.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDocument = "$DOCUMENT";

// The folder a pattern "$DOCUMENT/…/**" covers, or nullopt for a pattern of another shape.
std::optional<fs::path> pattern_folder(std::string_view pattern, const fs::path& documents) {
  if (!pattern.starts_with(kDocument) || !pattern.ends_with("/**")) return std::nullopt;
  std::string_view middle = pattern.substr(kDocument.size(), pattern.size() - kDocument.size() - 3);
  return documents / fs::path(std::string(middle)).relative_path();
}

// Opens `real` (links resolved) below `folder` (links resolved) when it lies strictly inside it.
std::optional<ScopedAsset> open_inside(const fs::path& real, const fs::path& folder) {
  if (real == folder || !platform::is_inside(real.native(), folder.native())) return std::nullopt;
  // The open cannot leave the folder, even when a link is put in the file's place after the
  // check; a pipe or a device put there is refused before it is read.
  auto fd = platform::open_beneath(folder, real.lexically_relative(folder).native());
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return ScopedAsset{real, std::move(*fd)};
}

// The absolute path a request names, percent-decoded; nullopt for one with a NUL or relative.
std::optional<fs::path> requested_path(std::string_view request_path) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.starts_with('/')) path.remove_prefix(1);
  const std::string decoded = percent_decode(path);
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  fs::path requested(decoded);
  if (!requested.is_absolute()) return std::nullopt;
  return requested;
}

// The type a picked file that is no image is served with: a PDF as one, anything else as bytes.
std::string_view picked_media_type(std::string_view extension) {
  std::string lower(extension);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "pdf" ? "application/pdf" : "application/octet-stream";
}

}  // namespace

std::optional<ScopedAsset> picked_asset_file(std::string_view request_path, const notes_folder::FileScope& picked) {
  auto requested = requested_path(request_path);
  auto file = requested ? picked.admitted(*requested) : std::nullopt;
  if (!file) return std::nullopt;
  auto fd = platform::open_regular(*file);
  if (!fd) return std::nullopt;
  return ScopedAsset{*file, std::move(*fd), AssetOrigin::Picked};
}

std::optional<ScopedAsset> scoped_asset_file(std::string_view request_path, const std::vector<std::string>& scope,
                                             const fs::path& documents) {
  auto parsed = requested_path(request_path);
  if (!parsed) return std::nullopt;
  const fs::path& requested = *parsed;
  for (const auto& part : requested) {
    if (part == "..") return std::nullopt;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(requested, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  for (const auto& pattern : scope) {
    auto folder = pattern_folder(pattern, documents);
    if (!folder) continue;
    const fs::path real_folder = fs::canonical(*folder, ec);
    if (ec) continue;
    if (auto opened = open_inside(real, real_folder)) return opened;
  }
  return std::nullopt;
}

AssetReply asset_reply(const ScopedAsset& asset) {
  // A picture's name admits it, and its bytes' signature gives the type it is served as: a page or
  // a script saved under an image's name is no picture and is refused, and a picked file is never
  // served as a page.
  const AssetReply not_image{403, "text/plain; charset=utf-8", "asset is not an image"};
  const std::string extension = asset.path.extension().string();
  const std::string_view name = extension.size() >= 2 ? std::string_view(extension).substr(1) : std::string_view();
  const auto named = image_media_type(name);
  if (!named && asset.origin == AssetOrigin::Store) return not_image;
  auto body = platform::read_bounded(asset.fd.get(), kMaxAssetBytes);
  if (!body) {
    if (body.error().kind == platform::ReadFailure::Kind::TooLarge) {
      return {413, "text/plain; charset=utf-8", "asset larger than 50 MiB"};
    }
    return {404, "text/plain; charset=utf-8", "asset not found"};
  }
  if (!named) return {200, std::string(picked_media_type(name)), std::move(*body)};
  const auto real = image_type_of(std::span(reinterpret_cast<const std::uint8_t*>(body->data()), body->size()));
  if (!real) return not_image;
  return {200, std::string(*real), std::move(*body)};
}

}  // namespace tovrin::shell
