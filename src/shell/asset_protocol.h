#pragma once
// The asset protocol: the page loads note images by "asset://localhost/<percent-encoded absolute
// path>". Only files inside the asset-protocol scope are served, checked after resolving links.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::shell {

// The file a request names, when it lies inside one of the scope's patterns
// ("$DOCUMENT/<folder>/**"); nullopt when it is outside, climbs with "..", or does not exist.
std::optional<std::filesystem::path> scoped_asset_file(std::string_view request_path,
                                                       const std::vector<std::string>& scope,
                                                       const std::filesystem::path& documents);

class PickedFiles;

// The file a request names when the user picked exactly that path in a dialog this run; nullopt
// otherwise or when it is not a regular file.
std::optional<std::filesystem::path> picked_asset_file(std::string_view request_path, const PickedFiles& picked);

}  // namespace tovrin::shell
