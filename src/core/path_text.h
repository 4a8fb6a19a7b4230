#pragma once
// Paths answered to the front-end or compared as text: bytes that are not valid UTF-8 become
// U+FFFD, so every answer is valid JSON text.
#include <filesystem>
#include <string>

#include "base/utf8.h"

namespace tovrin {

inline std::string path_to_text(const std::filesystem::path& path) { return base::lossy_utf8(path.native()); }

}  // namespace tovrin
