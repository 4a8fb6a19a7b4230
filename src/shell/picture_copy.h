#pragma once
// A picture held in a note itself (it has no file of its own) opened with the system's image
// program: the program is handed a private copy, written owner-only and never over an existing
// file, in a folder of this run's own that goes when the application ends.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::shell {

// The largest picture copied: as large as a picture a note stores.
inline constexpr std::size_t kMostPictureCopyBytes = 50 * 1024 * 1024;

// The extension of a picture the image program may be handed, by the bytes' own signature: "png",
// "jpg", "gif" or "webp"; nullopt for anything else (an SVG is a document that may run script,
// and other bytes are no picture whatever the page says).
std::optional<std::string_view> picture_copy_extension(std::span<const std::uint8_t> bytes);

// Writes `bytes` as a new file "picture-N.<extension>" in `folder`, readable and writable by the
// owner only, created exclusively (never an existing file, never through a link); answers its path.
std::expected<std::filesystem::path, std::string> write_picture_copy(const std::filesystem::path& folder,
                                                                     std::span<const std::uint8_t> bytes);

// The folder of this run's copies, made on first use (owner-only, with a name of its own) inside
// `parent`, and removed with its copies when the application ends.
std::expected<std::filesystem::path, std::string> picture_copies_folder(const std::filesystem::path& parent);

}  // namespace tovrin::shell
