// Which link addresses from a file a converted page may follow.
#include <array>

#include "html/output_names.h"
#include "html/page/page.h"

namespace tovrin::html {

bool is_followable_link(std::string_view address) {
  // Read as a browser reads it: leading spaces and control characters are dropped, and tabs and
  // line breaks anywhere are ignored, so "java\tscript:" is still a script.
  std::string scheme;
  std::size_t at = 0;
  while (at < address.size() && static_cast<unsigned char>(address[at]) <= 0x20) ++at;
  for (; at < address.size(); ++at) {
    char c = address[at];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') break;
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool scheme_char = letter || (!scheme.empty() && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!scheme_char) return false;
    scheme += c;
  }
  // An address without a scheme would resolve against the page's folder: it is not followed either.
  if (at >= address.size() || scheme.empty()) return false;
  static constexpr std::array<std::string_view, 4> kAllowed = {"http", "https", "mailto", "onenote"};
  const std::string lower = lower_ascii(scheme);
  for (auto allowed : kAllowed)
    if (lower == allowed) return true;
  return false;
}

}  // namespace tovrin::html
