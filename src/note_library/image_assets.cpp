#include "note_library/image_assets.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include <fmt/format.h>
#include <openssl/sha.h>

#include "base/error_or.h"
#include "core/app_state.h"
#include "core/image_types.h"
#include "core/path_text.h"
#include "note_library/byte_array.h"
#include "note_library/file_io.h"
#include "note_library/image_size.h"
#include "notes_folder/file_scope.h"
#include "notes_folder/notes_folder.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

fs::path assets_folder(const fs::path& notes) { return notes / ".assets"; }

SavedAsset saved(std::string_view name, const fs::path& file, std::size_t count) {
  return SavedAsset{fmt::format("asset://{}", name), path_to_text(file), count};
}

// Writes the bytes to a temporary file beside the asset, flushes it, and puts it under the
// asset's name without replacing anything, so the name only ever denotes a complete image and an
// existing file is never replaced. The error is the system's reason.
std::expected<void, std::string> write_new_asset(const fs::path& file, std::span<const std::uint8_t> bytes) {
  auto written = platform::replace_file(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), {.keep_existing = true});
  platform::remove_stale_temporaries(file.parent_path());
  // A save of the same content that won the race has already put the same bytes there. A name
  // that still leads nowhere (a dangling link) holds no image, so that is a failure.
  struct stat st {};
  if (!written && written.error().error == EEXIST && ::stat(file.c_str(), &st) == 0) return {};
  if (!written) return std::unexpected(written.error().reason());
  return {};
}

}  // namespace

json to_json(const SavedAsset& asset) {
  return json{{"ref", asset.ref}, {"path", asset.path}, {"fileSize", asset.file_size}};
}

std::expected<void, std::string> check_asset_file_name(std::string_view name) {
  const auto invalid = std::unexpected<std::string>("Invalid asset file name");
  auto dot = name.find('.');
  if (dot == std::string_view::npos || name.find('.', dot + 1) != std::string_view::npos) return invalid;
  auto stem = name.substr(0, dot), extension = name.substr(dot + 1);
  if (stem.size() < 16 || stem.size() > 128 || extension.empty() || extension.size() > 8) return invalid;
  for (char c : stem) {
    if (!is_hex_digit(c)) return invalid;
  }
  if (!image_media_type(extension)) return invalid;
  return {};
}

std::string content_asset_name(std::span<const std::uint8_t> bytes, std::string_view extension) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  std::string hex;
  for (int i = 0; i < 16; ++i) hex += fmt::format("{:02x}", digest[i]);
  return fmt::format("{}.{}", hex, extension);
}

std::expected<std::string, std::string> dropped_image_extension(const fs::path& path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"jpg", "jpg"}, {"jpeg", "jpg"}, {"png", "png"}, {"gif", "gif"}, {"webp", "webp"}, {"svg", "svg"}, {"bmp", "bmp"},
  };
  const std::string name = path.filename().native();
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    std::string extension = name.substr(dot + 1);
    for (auto& c : extension) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (auto [given, canonical] : kTypes) {
      if (extension == given) return std::string(canonical);
    }
  }
  return std::unexpected(std::string("Dropped file is not a supported image type"));
}

namespace {

// The name alone would let any file in as a picture. A picture of another raster type than its
// name says is still one (it is served as what it is); markup must be named as markup.
bool shows_named_type(std::span<const std::uint8_t> bytes, std::string_view extension) {
  const auto real = image_type_of(bytes);
  const auto svg = std::optional<std::string_view>("image/svg+xml");
  return real && (real == svg) == (image_media_type(extension) == svg);
}

}  // namespace

std::expected<SavedAsset, std::string> write_image_asset(std::string_view file_name,
                                                         std::span<const std::uint8_t> bytes, std::size_t count) {
  TOVRIN_TRY(check_asset_file_name(file_name));
  if (count == 0) return std::unexpected(std::string("Image file is empty"));
  if (count > kMaxImageBytes) return std::unexpected(std::string("Image file is too large"));
  if (!shows_named_type(bytes.first(count), file_name.substr(file_name.find('.') + 1))) {
    return std::unexpected(std::string("Image file is not a supported image type"));
  }
  // Refused by its header: the page would decode it whole to show it.
  if (auto refused = too_many_pixels(bytes.first(count))) return std::unexpected(std::move(*refused));
  auto notes = TOVRIN_TRY(notes_folder::known_documents_notes_folder());
  const auto folder = assets_folder(notes);
  // The folder is ours: a link in its place is refused, so no image is written where it leads.
  auto opened = platform::open_folder_beneath(notes, folder.lexically_relative(notes), true);
  if (!opened)
    return std::unexpected("Failed to create assets directory: " + platform::os_error_reason(opened.error()));
  const auto file = folder / std::string(file_name);
  const auto placed = platform::descriptor_path(*opened) / std::string(file_name);
  struct stat st {};
  if (::stat(placed.c_str(), &st) != 0) {
    if (auto written = write_new_asset(placed, bytes.first(count)); !written) {
      return std::unexpected("Failed to write image asset: " + written.error());
    }
  } else {
    // The image is there already; what a save of it cut short left beside it a day ago goes.
    platform::remove_stale_temporaries(placed.parent_path());
  }
  return saved(file_name, file, count);
}

std::expected<SavedAsset, std::string> save_dropped_image(std::string_view path_text,
                                                          const notes_folder::FileScope& scope) {
  // The system's calls would end the path at a NUL and look at another file.
  if (path_text.find('\0') != std::string_view::npos) {
    return std::unexpected("Failed to read dropped image metadata: " + platform::os_error_reason(EINVAL));
  }
  const fs::path path{std::string(path_text)};
  // Only a file the user picked or dropped, reached without a link leading out of a dropped
  // folder: the page names the path, and a copy in the assets is the page's to read.
  auto fd = scope.open_chosen(path);
  if (!fd) {
    if (notes_folder::outside_scope(fd.error())) {
      return std::unexpected(notes_folder::forbidden_path(path_text));
    }
    return std::unexpected("Failed to read dropped image metadata: " + platform::os_error_reason(fd.error()));
  }
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) {
    return std::unexpected("Failed to read dropped image metadata: " + platform::last_os_error_reason());
  }
  if (S_ISDIR(st.st_mode)) return std::unexpected(std::string("Dropped item is not a file"));
  if (st.st_size == 0) return std::unexpected(std::string("Image file is empty"));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxImageBytes) {
    return std::unexpected(std::string("Image file is too large"));
  }
  auto extension = TOVRIN_TRY(dropped_image_extension(path));
  auto bytes = read_descriptor_bytes(fd->get(), kMaxImageBytes);
  if (!bytes) return std::unexpected("Failed to read dropped image: " + bytes.error().reason());
  std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  if (!shows_named_type(view, extension)) {
    return std::unexpected(std::string("Dropped file is not a supported image type"));
  }
  return write_image_asset(content_asset_name(view, extension), view, view.size());
}

CommandResult save_image_asset(const Args& args, CommandContext& ctx) {
  // Only the first byte past the limit is kept: it is enough to refuse the image as too large.
  constexpr std::size_t keep = kMaxImageBytes + 1;
  // The bytes as the body, the name beside them: the page's way, without a number per byte.
  if (ctx.request.raw) {
    auto file_name = TOVRIN_TRY(args.string("fileName"));
    const auto& bytes = ctx.request.raw->bytes;
    auto asset = TOVRIN_TRY(write_image_asset(file_name, bytes, bytes.size()));
    return to_json(asset);
  }
  if (ctx.request.args_text) {
    auto read = read_image_save_text(*ctx.request.args_text, keep);
    if (!read) {
      if (read.error().key.empty()) return std::unexpected(args.invalid("fileName", read.error().reason));
      return std::unexpected(args.invalid(read.error().key, read.error().reason));
    }
    if (!read->file_name) return std::unexpected(args.missing("fileName"));
    if (!read->bytes) return std::unexpected(args.missing("bytes"));
    auto asset = TOVRIN_TRY(write_image_asset(*read->file_name, read->bytes->bytes, read->bytes->count));
    return to_json(asset);
  }
  auto file_name = TOVRIN_TRY(args.string("fileName"));
  auto bytes = TOVRIN_TRY(args.required<ByteArray>("bytes", [](const json& v) { return read_byte_array(v, keep); }));
  auto asset = TOVRIN_TRY(write_image_asset(file_name, bytes.bytes, bytes.count));
  return to_json(asset);
}

CommandResult save_image_asset_from_path(const Args& args, CommandContext& ctx) {
  auto path = TOVRIN_TRY(args.string("path"));
  auto asset = TOVRIN_TRY(save_dropped_image(path, ctx.state.get<notes_folder::FileScope>()));
  return to_json(asset);
}

std::expected<fs::path, std::string> image_asset_file(std::string_view ref) {
  if (!ref.starts_with(kAssetScheme)) return std::unexpected(std::string("Invalid asset reference"));
  auto name = ref.substr(kAssetScheme.size());
  TOVRIN_TRY(check_asset_file_name(name));
  auto notes = TOVRIN_TRY(notes_folder::known_documents_notes_folder());
  return assets_folder(notes) / std::string(name);
}

CommandResult resolve_image_asset(const Args& args, CommandContext&) {
  auto ref = TOVRIN_TRY(args.string("assetRef"));
  return json(path_to_text(TOVRIN_TRY(image_asset_file(ref))));
}

}  // namespace tovrin::note_library
