#pragma once
// Semantic versions as the update manifest writes them, ordered by major, minor, patch, then the
// pre-release and the build parts (a build part makes a version greater than the same without).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::app_update {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
  std::vector<std::string> build;
};

std::optional<Version> parse_version(std::string_view text);
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace tovrin::app_update
