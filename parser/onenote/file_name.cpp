#include "parser/onenote/file_name.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/utf8.h"

namespace tovrin::onenote {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

// Length of the UTF-8 sequence starting with `lead` (1 for a stray continuation byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Expects one whole character, as cut by sequence_length. Longer sequences are let through.
bool refused_character(std::string_view ch) {
  if (ch.size() == 1) {
    unsigned char c = static_cast<unsigned char>(ch[0]);
    if (c < 0x20) return true;
    return std::string_view("/?<>\\:*|\"").find(static_cast<char>(c)) != std::string_view::npos;
  }
  // U+0080 to U+009F: C2 80 to C2 9F.
  if (ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xC2) {
    unsigned char c = static_cast<unsigned char>(ch[1]);
    return c >= 0x80 && c <= 0x9F;
  }
  return false;
}

bool only_dots(std::string_view name) { return !name.empty() && name.find_first_not_of('.') == std::string_view::npos; }

// Looks only at the part before the first dot, in lower case: "NUL.txt" is reserved, "com10" is
// not, as its stem has five bytes.
bool windows_reserved(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
  if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         std::isdigit(static_cast<unsigned char>(stem[3]));
}

// The cut can fall short of the limit: 128 two-byte characters are 256 bytes and come out as 127,
// or 254 bytes.
std::string truncate_at_boundary(std::string text) {
  text.resize(base::utf8_prefix(text, kMaxNameBytes).size());
  return text;
}

}  // namespace

std::string sanitize_file_name(std::string_view name, const SanitizeOptions& options) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    // The minimum keeps a sequence cut off by the end of the text inside it: a three-byte lead
    // with one byte after it gives 2.
    std::size_t n = std::min(sequence_length(static_cast<unsigned char>(name[i])), name.size() - i);
    std::string_view ch = name.substr(i, n);
    if (refused_character(ch)) out += options.replacement;
    else out += ch;
    i += n;
  }
  if (only_dots(out)) out = options.replacement;
  if (options.windows) {
    if (windows_reserved(out)) out = options.replacement;
    // With "_" as replacement, "a. ." keeps "a" and becomes "a_". A name of only dots and spaces
    // has nothing to keep.
    std::size_t keep = out.find_last_not_of(". ");
    std::size_t trimmed = keep == std::string::npos ? 0 : keep + 1;
    if (trimmed < out.size()) out = out.substr(0, trimmed) + options.replacement;
  }
  if (options.truncate) out = truncate_at_boundary(std::move(out));
  return out;
}

}  // namespace tovrin::onenote
