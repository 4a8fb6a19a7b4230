#include "shell/clipboard_text.h"

#include <glib.h>

#include <algorithm>
#include <array>

#include "base/utf8.h"

namespace tovrin::shell {

namespace {

// Best first: the ones whose encoding is UTF-8 by name, then the ones that usually hold it. X's own
// UTF8_STRING comes before the MIME name, whose line ends GTK turns into CR LF on the way.
constexpr std::array<std::string_view, 6> kTextTargets = {
    "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING", "COMPOUND_TEXT",
};

std::string_view first_offered(std::span<const std::string_view> wanted, std::span<const std::string> offered) {
  for (const auto target : wanted) {
    if (std::find(offered.begin(), offered.end(), target) != offered.end()) return target;
  }
  return {};
}

std::string_view without_trailing_nuls(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return bytes;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  // Each Latin-1 byte is the code point of the same number.
  for (const unsigned char c : bytes) base::append_utf8(text, c);
  return text;
}

}  // namespace

std::string_view text_target(std::span<const std::string> offered) { return first_offered(kTextTargets, offered); }

std::string_view html_target(std::span<const std::string> offered) {
  constexpr std::array<std::string_view, 1> kHtml = {"text/html"};
  return first_offered(kHtml, offered);
}

std::string clipboard_text(std::string_view bytes) {
  bytes = without_trailing_nuls(bytes);
  if (g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) return std::string(bytes);
  return latin1_to_utf8(bytes);
}

std::string clipboard_html(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
  if (!little && !big) return clipboard_text(bytes);
  bytes.remove_prefix(2);
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size() & ~std::size_t{1}), "UTF-8",
                               little ? "UTF-16LE" : "UTF-16BE", nullptr, nullptr, nullptr);
  if (!converted) return {};
  std::string html = std::string(without_trailing_nuls(converted));
  g_free(converted);
  return html;
}

}  // namespace tovrin::shell
