#pragma once
// A verified Debian package handed to the system: the package manager installs it after the
// system asks for the administrator's password (pkexec apt-get), or, where either is missing, the
// desktop's software installer is opened on it and the user finishes there. Only the copy that the
// package installed takes a package update.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::app_update {

// The absolute path of `name` in one of the PATH folders, as the shell would run it.
std::optional<std::filesystem::path> find_program(std::string_view name);

// `running` when it is the copy the Debian package installed: the package's `program` path, which
// dpkg lists among the files of `package`. Otherwise why this copy is not the package's.
std::expected<std::filesystem::path, std::string> package_copy(const std::filesystem::path& running,
                                                               const std::string& program, const std::string& package);
// package_copy of the running program (/proc/self/exe).
std::expected<std::filesystem::path, std::string> running_package_copy(const std::string& program,
                                                                       const std::string& package);

enum class PackageHandoff {
  // The package manager installed it: the new version is in place.
  Installed,
  // The software installer was opened on it; the user installs it there.
  Opened,
};

// `open_with_system` opens a file with the desktop's handler for its type.
std::expected<PackageHandoff, std::string> hand_package_to_system(
    std::span<const std::uint8_t> verified,
    const std::function<std::expected<void, std::string>(const std::string&)>& open_with_system);

}  // namespace tovrin::app_update
