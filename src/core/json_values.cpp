/*
 * Reads a JSON value as a C++ string, boolean, integer or string list, or answers an error text
 * naming what was found and what was expected. Each reader tests the stored type first and
 * converts nothing between kinds, so the string "5" is not read as an integer. A wrong kind goes
 * through invalid_type, an integer outside the target's range through invalid_value, and both put
 * the found value into words with describe.
 */
#include "core/json_values.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "base/error_or.h"
#include "base/json_text.h"

namespace tovrin::json_values {

namespace {

// fmt writes the shortest digits that read back as the same double, so 5.0 arrives as "5" and
// leaves as "5.0", while "1.5" and "1e+30" stay as they are. NaN and the infinities return early
// because the suffix would turn them into "nan.0" and "inf.0".
std::string float_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string s = fmt::format("{}", v);
  // Whole values keep a decimal point so they read as floating point.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case json::value_t::number_float: return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case json::value_t::string: {
      // Quoted as the messages quote it: control characters as "\u{1f}".
      std::string out = "string ";
      base::append_quoted(out, value.get_ref<const std::string&>(), base::ControlEscape::Braced);
      return out;
    }
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
    case json::value_t::discarded: return "null";
  }
  return "null";
}

std::string invalid_type(const json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string invalid_value(const json& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}

std::expected<std::string, std::string> read_string(const json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<bool, std::string> read_bool(const json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

std::expected<std::int64_t, std::string> read_i64(const json& value) {
  // is_number_integer() is also true for unsigned values, so they are excluded here and
  // range-checked below: 9223372036854775808 is refused instead of wrapping to a negative number.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_value(value, "i64"));
    }
    return static_cast<std::int64_t>(v);
  }
  return std::unexpected(invalid_type(value, "i64"));
}

std::expected<std::uint64_t, std::string> read_u64(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Unsigned values have returned above, which leaves the signed storage. The parser uses it for
  // negative numbers, but a value built in code from a signed int may hold 5 here, and that is
  // accepted.
  if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if (v < 0) return std::unexpected(invalid_value(value, "u64"));
    return static_cast<std::uint64_t>(v);
  }
  return std::unexpected(invalid_type(value, "u64"));
}

std::expected<std::uint32_t, std::string> read_u32(const json& value) {
  // True for both integer storages. 5.0 fails here as a wrong type, 4294967296 further down as a
  // wrong value.
  if (!value.is_number_integer()) return std::unexpected(invalid_type(value, "u32"));
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(invalid_value(value, "u32"));
    return static_cast<std::uint32_t>(v);
  }
  auto v = value.get<std::int64_t>();
  if (v < 0 || v > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
    return std::unexpected(invalid_value(value, "u32"));
  }
  return static_cast<std::uint32_t>(v);
}

std::expected<std::vector<std::string>, std::string> read_string_list(const json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    // The first element that is not a string ends the whole read with that element's message; the
    // strings gathered so far are dropped.
    auto s = TOVRIN_TRY(read_string(element));
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace tovrin::json_values
