#pragma once
// File and folder names of the output: every written name passes the sanitiser, so nothing is
// written outside the output folder.
#include <set>
#include <string>
#include <string_view>

#include "html/report.h"

namespace tovrin::html {

// Refused characters, control characters, device names and trailing dots or spaces removed; cut
// to 255 bytes at a character boundary.
std::string sanitize(std::string_view name);
// The last path component of a name, sanitised; an error when nothing is left.
Result<std::string> output_file_name(std::string_view name);
// A piece of a name (an extension), sanitised; may be empty.
std::string output_file_name_part(std::string_view text);
// Cuts a name to at most `limit` bytes at a character boundary.
std::string cut_to(std::string name, std::size_t limit);
// A name not yet in `used` (compared without regard to ASCII case): the sanitised base, or
// "{base}_{k}"; the base is cut so the suffix and `reserve` more bytes still fit in 255.
// `fallback` stands in for a name that sanitises to nothing.
std::string unique_name(std::set<std::string>& used, std::string_view name, std::string_view fallback,
                        std::size_t reserve);
std::string lower_ascii(std::string text);
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace tovrin::html
