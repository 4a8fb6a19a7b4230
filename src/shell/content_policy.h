#pragma once
// The content-security policy of an HTML page the shell serves: the configured directives, with
// the embedded table's script hashes added to "script-src" and style hashes to "style-src",
// except in the protected directives, which stay exactly as configured.
#include <map>
#include <string>
#include <vector>

#include "config/front_end_assets.h"

namespace tovrin::shell {

std::string complete_policy(const std::map<std::string, std::string>& directives,
                            const std::vector<std::string>& protected_directives,
                            const std::vector<config::HashSource>& sources);

}  // namespace tovrin::shell
