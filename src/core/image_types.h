#pragma once
// The picture types a note may hold as an image file: each file extension with its media type.
// Image names are refused and assets are not served under any other extension, so a file in the
// images folder is never taken for a page, a script or a launcher.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tovrin {

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kImageTypes = {{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"bmp", "image/bmp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
}};

// The media type of an image extension (without its dot, any ASCII letter case); nullopt for an
// extension that is no image's.
inline std::optional<std::string_view> image_media_type(std::string_view extension) {
  for (const auto& [name, type] : kImageTypes) {
    if (name.size() != extension.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      const char c = extension[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == name[i];
    }
    if (same) return type;
  }
  return std::nullopt;
}

}  // namespace tovrin
