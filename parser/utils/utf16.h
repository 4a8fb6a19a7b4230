#pragma once
// UTF-16 bytes as stored in OneNote files, turned into UTF-8 text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "parser/errors.h"

namespace tovrin::parser {

// Little-endian units up to the first zero unit (a trailing odd byte is ignored), decoded
// strictly; an unpaired surrogate fails with MalformedOneNoteData.
ErrorOr<std::string> utf16_bytes_to_string(std::span<const std::uint8_t> bytes);

}  // namespace tovrin::parser
