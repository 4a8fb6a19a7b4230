#pragma once
// A command's JSON answer as text, exactly as the JSON library writes it compactly (broken UTF-8
// replaced), in one pass that copies runs of plain bytes whole: a converted notebook answers tens
// of megabytes of page HTML, which the library escapes one character at a time.
#include <string>

#include "core/json.h"

namespace tovrin::shell {

std::string answer_text(const json& value);

}  // namespace tovrin::shell
