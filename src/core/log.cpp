/*
 * Joins line and newline in one buffer, so one fwrite carries both.
 */
#include "core/log.h"

#include <cstdio>
#include <string>

namespace tovrin {

void log_diagnostic(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace tovrin
