#pragma once
// The user's secrets, one per name, in the desktop's secret store (any Secret Service provider)
// and nowhere else. Items are found by their "target" attribute alone.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::platform {

// None when nothing is stored, the store cannot be reached, or the secret is empty or not UTF-8.
std::optional<std::string> read_credential(std::string_view name);

// Creates or replaces the secret. The error is "Could not save this securely.".
std::expected<void, std::string> write_credential(std::string_view name, std::span<const char> secret);

// The outcome is not reported: a missing secret leaves nothing to do.
void delete_credential(std::string_view name);

}  // namespace tovrin::platform
