/*
 * Turns a JSON array into pairs of texts in the same order. The shape passed in supplies the key
 * names and the record name for messages, so one reader serves differing records. The first
 * element that fails ends the reading, and no partial list is returned.
 */
#include "note_library/pair_records.h"

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/json_values.h"

namespace tovrin::note_library {

namespace {

std::expected<std::pair<std::string, std::string>, std::string> read_one(const json& element,
                                                                         const PairRecordShape& shape) {
  if (element.is_object()) {
    std::string fields[2];
    const std::string_view keys[2] = {shape.first_key, shape.second_key};
    for (int i = 0; i < 2; ++i) {
      auto it = element.find(keys[i]);
      // With the NoteMove shape, {"from": "a"} is refused here with "missing field `to`".
      if (it == element.end()) return std::unexpected(fmt::format("missing field `{}`", keys[i]));
      auto text = TOVRIN_TRY(json_values::read_string(*it));
      fields[i] = std::move(text);
    }
    return std::pair(std::move(fields[0]), std::move(fields[1]));
  }
  if (element.is_array()) {
    // An array of one text gives "invalid length 1, expected struct NoteMove with 2 elements"; one
    // of three gets the other message below.
    if (element.size() < 2) {
      return std::unexpected(
          fmt::format("invalid length {}, expected struct {} with 2 elements", element.size(), shape.struct_name));
    }
    if (element.size() > 2) {
      return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", element.size()));
    }
    // The length is exactly two by now, which the unchecked indexing of a const array relies on.
    auto first = TOVRIN_TRY(json_values::read_string(element[0]));
    auto second = TOVRIN_TRY(json_values::read_string(element[1]));
    return std::pair(std::move(first), std::move(second));
  }
  return std::unexpected(json_values::invalid_type(element, fmt::format("struct {}", shape.struct_name)));
}

}  // namespace

std::expected<std::vector<std::pair<std::string, std::string>>, std::string> read_pair_records(
    const json& value, const PairRecordShape& shape) {
  if (!value.is_array()) return std::unexpected(json_values::invalid_type(value, "a sequence"));
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    auto record = TOVRIN_TRY(read_one(element, shape));
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace tovrin::note_library
