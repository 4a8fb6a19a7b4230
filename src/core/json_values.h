#pragma once
// Typed reading of JSON values with the reader messages the front-end is shown:
// "invalid type: integer `5`, expected a string", "invalid value: integer `-1`, expected u64".
// Numbers are integers only when written without fraction or exponent; nlohmann keeps that apart.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/json.h"

namespace tovrin::json_values {

// The found value as the messages describe it: null, boolean `true`, integer `5`,
// floating point `1.5`, string "abc", sequence, map.
std::string describe(const json& value);

std::string invalid_type(const json& found, std::string_view expected);
std::string invalid_value(const json& found, std::string_view expected);

std::expected<std::string, std::string> read_string(const json& value);
std::expected<bool, std::string> read_bool(const json& value);
std::expected<std::int64_t, std::string> read_i64(const json& value);
std::expected<std::uint64_t, std::string> read_u64(const json& value);
std::expected<std::uint32_t, std::string> read_u32(const json& value);
std::expected<std::vector<std::string>, std::string> read_string_list(const json& value);

}  // namespace tovrin::json_values
