#pragma once
// The pixel size a picture declares in its first bytes, read without decoding it, so that a
// picture too large to decode in memory is refused before anything decodes it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovrin::note_library {

// A picture of more pixels than this (100 megapixels, about 400 MB once decoded) is not stored.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

struct PixelSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The size a PNG, JPEG, GIF, BMP or WebP file declares; nullopt for other types (a drawing has no
// pixels of its own) and for a header cut short.
std::optional<PixelSize> declared_pixel_size(std::span<const std::uint8_t> bytes);

// The refusal of a picture of `size`, when it exceeds kMaxImagePixels; nullopt when it does not.
std::optional<std::string> too_many_pixels(PixelSize size);
// The same of the size a picture's bytes declare.
std::optional<std::string> too_many_pixels(std::span<const std::uint8_t> bytes);

}  // namespace tovrin::note_library
