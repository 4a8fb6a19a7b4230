#include "shell/opener.h"

#include <array>

namespace tovrin::shell {

bool opener_url_allowed(std::string_view url) {
  // The scope's patterns are "<prefix>*", compared case-sensitively over the whole text.
  constexpr std::array<std::string_view, 4> prefixes = {"mailto:", "tel:", "http://", "https://"};
  for (auto prefix : prefixes) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace tovrin::shell
