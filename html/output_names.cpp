/*
 * Builds file names and paths for the output: names go through one sanitiser, are cut to a byte
 * limit and are made unique within a folder. unique_name ties these steps together and records
 * each name it gives in the caller's set.
 */
#include "html/output_names.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "parser/onenote/file_name.h"

namespace tovrin::html {

std::string sanitize(std::string_view name) {
  onenote::SanitizeOptions options;
  // Asks for the Windows rules whatever system the converter runs on.
  options.windows = true;
  return onenote::sanitize_file_name(name, options);
}

Result<std::string> output_file_name(std::string_view name) {
  if (name.empty()) return report("Output filename is empty");
  auto cut = name.find_last_of("/\\");
  std::string result = sanitize(cut == std::string_view::npos ? name : name.substr(cut + 1));
  if (result.empty()) return report("Path is empty after sanitization");
  return result;
}

std::string output_file_name_part(std::string_view text) { return sanitize(text); }

std::string cut_to(std::string name, std::size_t limit) {
  // The limit is in bytes, and the cut falls between characters.
  name.resize(base::utf8_prefix(name, limit).size());
  // Cutting may leave a trailing dot or space, which the sanitiser would drop again.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Compares names without ASCII case, so "Notes" and "notes" in one set become "Notes" and
// "notes_1". `reserve` must stay well below 255, as the subtraction is unsigned.
std::string unique_name(std::set<std::string>& used, std::string_view name, std::string_view fallback,
                        std::size_t reserve) {
  std::string base = sanitize(name);
  if (base.empty()) base = std::string(fallback);
  std::string candidate = cut_to(base, 255 - reserve);
  for (std::uint32_t k = 1; used.contains(lower_ascii(candidate)); ++k) {
    std::string suffix = fmt::format("_{}", k);
    // Cuts the base afresh each time, so suffixes don't pile up: with 5 reserved, "_1" leaves 248
    // bytes.
    candidate = cut_to(base, 255 - reserve - suffix.size()) + suffix;
  }
  used.insert(lower_ascii(candidate));
  return candidate;
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace tovrin::html
