/*
 * Judges a picture by the width and height its header claims and words the refusal when their
 * product is over the limit. declared_pixel_size picks a reader by the leading signature, and each
 * reader checks that the span reaches its fields before the byte-order helpers fetch them. A
 * header that yields no size is not refused here, so telling pictures from other data is left to
 * the caller.
 */
#include "note_library/image_size.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

namespace tovrin::note_library {

namespace {

using Bytes = std::span<const std::uint8_t>;

// A span too short for the prefix is a mismatch and is not read past its end. Both sides compare
// as unsigned bytes, since a signed char holds 0x89 as a negative number.
bool starts_with(Bytes bytes, std::string_view prefix, std::size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// None of these helpers checks bounds; the caller does. For the bytes 01 02, big16 gives 258 and
// little16 gives 513.
std::uint32_t big16(Bytes b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }
std::uint32_t big32(Bytes b, std::size_t at) { return (big16(b, at) << 16) | big16(b, at + 2); }
std::uint32_t little16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8); }
std::uint32_t little24(Bytes b, std::size_t at) { return little16(b, at) | (std::uint32_t{b[at + 2]} << 16); }
std::uint32_t little32(Bytes b, std::size_t at) { return little16(b, at) | (little16(b, at + 2) << 16); }

std::optional<PixelSize> png(Bytes b) {
  // The signature, then the IHDR chunk, which must come first.
  if (b.size() < 24 || !starts_with(b, "IHDR", 12)) return std::nullopt;
  return PixelSize{big32(b, 16), big32(b, 20)};
}

std::optional<PixelSize> gif(Bytes b) {
  if (b.size() < 10) return std::nullopt;
  return PixelSize{little16(b, 6), little16(b, 8)};
}

std::optional<PixelSize> bmp(Bytes b) {
  if (b.size() < 26) return std::nullopt;
  if (little32(b, 14) == 12) return PixelSize{little16(b, 18), little16(b, 20)};  // the oldest header
  // Heights are negative for pictures stored top down.
  const auto width = static_cast<std::int32_t>(little32(b, 18)), height = static_cast<std::int32_t>(little32(b, 22));
  // Negated in 64 bits because -2147483648 has no positive counterpart in 32.
  auto magnitude = [](std::int32_t v) { return v < 0 ? std::uint64_t(-std::int64_t(v)) : std::uint64_t(v); };
  return PixelSize{magnitude(width), magnitude(height)};
}

// The frame header (SOF) of a JPEG, found by walking its segments.
std::optional<PixelSize> jpeg(Bytes b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      // One byte, not two: the last 0xFF of a run begins the marker.
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      at += 2;
      continue;
    }
    const std::uint32_t length = big16(b, at + 2);
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      // The height is stored before the width.
      return PixelSize{big16(b, at + 7), big16(b, at + 5)};
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // the image data began without a frame
    // The length counts its own two bytes but not the marker's: a segment at 2 of length 16 ends
    // at 20.
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<PixelSize> webp(Bytes b) {
  if (b.size() < 30) return std::nullopt;
  // Sides are stored less one, so a stored 1023 means 1024.
  if (starts_with(b, "VP8X", 12)) return PixelSize{little24(b, 24) + 1ull, little24(b, 27) + 1ull};
  if (starts_with(b, "VP8L", 12)) {
    // Two 14-bit sides, each less one: 100 × 50 is stored as 99 + (49 << 14) = 802915.
    const std::uint32_t bits = little32(b, 21);
    return PixelSize{(bits & 0x3FFF) + 1ull, ((bits >> 14) & 0x3FFF) + 1ull};
  }
  if (starts_with(b, "VP8 ", 12)) return PixelSize{little16(b, 26) & 0x3FFFu, little16(b, 28) & 0x3FFFu};
  return std::nullopt;
}

}  // namespace

std::optional<PixelSize> declared_pixel_size(Bytes bytes) {
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return png(bytes);
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return gif(bytes);
  if (starts_with(bytes, "BM")) return bmp(bytes);
  if (starts_with(bytes, "\xFF\xD8")) return jpeg(bytes);
  if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return webp(bytes);
  return std::nullopt;
}

std::optional<std::string> too_many_pixels(PixelSize size) {
  // Exactly 100 megapixels pass: 10000 × 10000 is accepted, 10001 × 10000 is not. Two 32-bit sides
  // cannot overflow the 64-bit product.
  if (size.width * size.height <= kMaxImagePixels) return std::nullopt;
  return fmt::format("This picture is too large: {} × {} pixels. Pictures of up to 100 megapixels can be added.",
                     size.width, size.height);
}

std::optional<std::string> too_many_pixels(Bytes bytes) {
  auto size = declared_pixel_size(bytes);
  return size ? too_many_pixels(*size) : std::nullopt;
}

}  // namespace tovrin::note_library
