#pragma once
// Turns a text into a name that is safe as one component of a path.
#include <string>
#include <string_view>

namespace tovrin::onenote {

struct SanitizeOptions {
  // What replaces each refused character or name.
  std::string replacement;
  // Also refuse names Windows cannot hold: CON, PRN, AUX, NUL, COM0-9, LPT0-9 (with any extension,
  // any letter case) and trailing dots or spaces.
  bool windows = false;
  // Cut the result to at most 255 bytes, at a character boundary.
  bool truncate = true;
};

// Replaces / ? < > \ : * | " and the control characters U+0000-U+001F and U+0080-U+009F, and a name
// made only of dots, with the replacement.
std::string sanitize_file_name(std::string_view name, const SanitizeOptions& options = {});

}  // namespace tovrin::onenote
