#pragma once
// Carries the per-user data folder of the previous application identifier over to the current
// one, once, leaving the old folder as it was.
#include <expected>
#include <filesystem>
#include <string>

namespace tovrin::app {

inline constexpr const char* kOldIdentifier = "com.pemro.notes-app";
inline constexpr const char* kNewIdentifier = "com.pemro.notes";
inline constexpr const char* kMarkerFile = "migrated-from-old-app-id.txt";

// Copies source into target, leaving out cache folders and lock files; the first I/O error ends
// the copy and is its answer.
std::expected<void, std::string> copy_app_data_tree(const std::filesystem::path& source,
                                                    const std::filesystem::path& target);

// Runs at every start; reports its failures on standard error and never stops start-up.
void migrate_app_identifier();

}  // namespace tovrin::app
