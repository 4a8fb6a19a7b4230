#pragma once
// Reading a command's arguments by key. Every failure is the full text the page receives:
// "invalid args `{key}` for command `{command}`: {reason}".
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_or.h"
#include "core/command.h"
#include "core/json_values.h"

namespace tovrin {

class Args {
 public:
  explicit Args(const Request& request) : request_(request) {}

  const std::string& command() const { return request_.name; }

  // A reader turns one JSON value into T or gives the reader's reason.
  template <class T, class Reader>
  std::expected<T, std::string> required(std::string_view key, Reader read) const {
    auto value = TOVRIN_TRY(lookup(key));
    if (!value) return std::unexpected(invalid(key, missing_key_reason(key)));
    auto result = read(*value);
    if (!result) return std::unexpected(invalid(key, result.error()));
    return std::move(*result);
  }

  // Missing and null both mean absent.
  template <class T, class Reader>
  std::expected<std::optional<T>, std::string> optional(std::string_view key, Reader read) const {
    auto value = TOVRIN_TRY(lookup(key));
    if (!value || value->is_null()) return std::optional<T>{};
    auto result = read(*value);
    if (!result) return std::unexpected(invalid(key, result.error()));
    return std::optional<T>(std::move(*result));
  }

  std::expected<std::string, std::string> string(std::string_view key) const {
    return required<std::string>(key, json_values::read_string);
  }
  std::expected<std::optional<std::string>, std::string> optional_string(std::string_view key) const {
    return optional<std::string>(key, json_values::read_string);
  }
  std::expected<bool, std::string> boolean(std::string_view key) const {
    return required<bool>(key, json_values::read_bool);
  }
  std::expected<std::int64_t, std::string> i64(std::string_view key) const {
    return required<std::int64_t>(key, json_values::read_i64);
  }
  std::expected<std::uint64_t, std::string> u64(std::string_view key) const {
    return required<std::uint64_t>(key, json_values::read_u64);
  }
  std::expected<std::vector<std::string>, std::string> strings(std::string_view key) const {
    return required<std::vector<std::string>>(key, json_values::read_string_list);
  }
  // The raw JSON value, for records that their module reads itself.
  std::expected<json, std::string> value(std::string_view key) const {
    return required<json>(key, [](const json& v) -> std::expected<json, std::string> { return v; });
  }

  std::string invalid(std::string_view key, std::string_view reason) const;
  // The full text for a required key that is absent.
  std::string missing(std::string_view key) const { return invalid(key, missing_key_reason(key)); }

 private:
  // The value under key: nullptr when absent; an error when the request has a raw body.
  std::expected<const json*, std::string> lookup(std::string_view key) const;
  std::string missing_key_reason(std::string_view key) const;

  const Request& request_;
};

}  // namespace tovrin
