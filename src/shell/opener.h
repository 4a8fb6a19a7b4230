#pragma once
// The opener: links that the page's link script hands out open with the system's handler, but
// only addresses of the opener's scope (mailto:, tel:, http:// and https://).
#include <string_view>

namespace tovrin::shell {

inline constexpr std::string_view kOpenUrlCommand = "plugin:opener|open_url";

bool opener_url_allowed(std::string_view url);

}  // namespace tovrin::shell
