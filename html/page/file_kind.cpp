// What written files are: pictures a page can show, or files it links to.
#include <fmt/format.h>

#include "html/page/page.h"

namespace tovrin::html {

namespace {

bool starts_with(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> signature,
                 std::size_t at = 0) {
  if (bytes.size() < at + signature.size()) return false;
  std::size_t i = at;
  for (std::uint8_t b : signature)
    if (bytes[i++] != b) return false;
  return true;
}

}  // namespace

bool is_picture_data(const std::vector<std::uint8_t>& bytes) {
  return starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) ||  // PNG
         starts_with(bytes, {0xFF, 0xD8, 0xFF}) ||                             // JPEG
         starts_with(bytes, {'G', 'I', 'F', '8', '7', 'a'}) || starts_with(bytes, {'G', 'I', 'F', '8', '9', 'a'}) ||
         starts_with(bytes, {'B', 'M'}) ||                                                                  // BMP
         starts_with(bytes, {'I', 'I', 0x2A, 0x00}) || starts_with(bytes, {'M', 'M', 0x00, 0x2A}) ||        // TIFF
         (starts_with(bytes, {0x01, 0x00, 0x00, 0x00}) && starts_with(bytes, {' ', 'E', 'M', 'F'}, 40)) ||  // EMF
         starts_with(bytes, {0xD7, 0xCD, 0xC6, 0x9A}) ||                                                // placeable WMF
         starts_with(bytes, {0x01, 0x00, 0x09, 0x00}) || starts_with(bytes, {0x02, 0x00, 0x09, 0x00});  // WMF
}

// Decimal units, as the desktop's file manager shows sizes; the import page says sizes the same way.
std::string file_size_text(std::uint64_t bytes) {
  if (bytes < 1000) return fmt::format("{} B", bytes);
  if (bytes < 1000 * 1000) return fmt::format("{} KB", (bytes + 500) / 1000);
  const bool giga = bytes >= 1000ull * 1000 * 1000;
  std::string value = fmt::format("{:.1f}", static_cast<double>(bytes) / (giga ? 1e9 : 1e6));
  if (value.ends_with(".0")) value.resize(value.size() - 2);
  return value + (giga ? " GB" : " MB");
}

}  // namespace tovrin::html
