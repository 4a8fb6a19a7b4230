#pragma once
// Images of notes, stored once each in the ".assets" folder of the notes folder (resolved from the
// known Documents folder) under a content name, and referred to as "asset://{name}".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/args.h"
#include "core/command.h"

namespace tovrin::notes_folder {
class FileScope;
}

namespace tovrin::note_library {

inline constexpr std::size_t kMaxImageBytes = 52'428'800;
inline constexpr std::string_view kAssetScheme = "asset://";

struct SavedAsset {
  std::string ref;
  std::string path;
  std::uint64_t file_size = 0;
};
json to_json(const SavedAsset& asset);

// One ".": a stem of 16 to 128 hexadecimal digits, an extension of 1 to 8 ASCII letters or digits.
std::expected<void, std::string> check_asset_file_name(std::string_view name);
// The first 32 hexadecimal digits of the SHA-256 of the bytes, ".", the extension.
std::string content_asset_name(std::span<const std::uint8_t> bytes, std::string_view extension);
// The canonical extension of a dropped image's name, or "Dropped file is not a supported image type".
std::expected<std::string, std::string> dropped_image_extension(const std::filesystem::path& path);

// `count` is the full number of bytes given; `bytes` may hold only the first kMaxImageBytes + 1
// of them (the rest is refused as too large anyway).
std::expected<SavedAsset, std::string> write_image_asset(std::string_view file_name,
                                                         std::span<const std::uint8_t> bytes, std::size_t count);
// The image file at `path`, when the user picked or dropped it (see notes_folder::FileScope), copied
// into the assets under a name made from its content; "forbidden path: {path}" otherwise.
std::expected<SavedAsset, std::string> save_dropped_image(std::string_view path, const notes_folder::FileScope& scope);

// The file a reference "asset://{name}" names in the notes folder's ".assets", by its name alone: the
// file may not exist, and links are not followed.
std::expected<std::filesystem::path, std::string> image_asset_file(std::string_view ref);

CommandResult save_image_asset(const Args& args, CommandContext& ctx);
CommandResult save_image_asset_from_path(const Args& args, CommandContext& ctx);
CommandResult resolve_image_asset(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
