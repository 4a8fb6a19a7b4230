#pragma once
// Reads a service reply strictly: a document with anything but whitespace after it is unreadable,
// and every key given twice is remembered, so a record can refuse a field of its own given twice
// (a parsed value would silently keep the last one).
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovrin::account {

struct StrictDocument {
  nlohmann::json value;
  // Paths of the keys given twice, as "/user/id".
  std::set<std::string> duplicates;
};

std::optional<StrictDocument> parse_strict(std::string_view text);

}  // namespace tovrin::account
