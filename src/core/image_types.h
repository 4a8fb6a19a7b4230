#pragma once
// The picture types a note may hold as an image file: each file extension with its media type.
// Image names are refused and assets are not served under any other extension, so a file in the
// images folder is never taken for a page, a script or a launcher.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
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

// The media type the bytes' signature shows (the first bytes of each type above; for SVG, markup
// whose first kilobyte holds an <svg element); nullopt for bytes of no picture type.
inline std::optional<std::string_view> image_type_of(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto at = [&text](std::size_t offset, std::string_view signature) {
    return text.size() >= offset + signature.size() && text.substr(offset, signature.size()) == signature;
  };
  using namespace std::string_view_literals;
  if (at(0, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (at(0, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (at(0, "GIF87a"sv) || at(0, "GIF89a"sv)) return "image/gif";
  if (at(0, "RIFF"sv) && at(8, "WEBP"sv)) return "image/webp";
  if (at(0, "BM"sv)) return "image/bmp";
  if (at(4, "ftypavif"sv) || at(4, "ftypavis"sv)) return "image/avif";
  if (at(0, "\0\0\1\0"sv)) return "image/x-icon";
  if (at(0, "II*\0"sv) || at(0, "MM\0*"sv)) return "image/tiff";
  std::string_view head = text.substr(0, 1024);
  if (head.starts_with("\xEF\xBB\xBF"sv)) head.remove_prefix(3);
  const auto first = head.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && head[first] == '<' && head.find("<svg") != std::string_view::npos) {
    return "image/svg+xml";
  }
  return std::nullopt;
}

}  // namespace tovrin
