#pragma once
// The reader of the reminder records: one state machine fed by JSON events, from the file's text
// or replayed from an argument's parsed value. It checks shapes and types and builds a normalised
// value: every field present, in field order, absent ones as null, defaults filled.
#include <expected>
#include <string>
#include <string_view>

#include "core/json.h"
#include "reminders/reminder_fields.h"

namespace tovrin::reminders::detail {

// What a value must be.
struct Expect {
  Type type;
  Kind kind;
  bool optional;
};

// The normalised value of a whole file's text; only white space may follow it. Messages end
// with " at line L column C".
std::expected<json, std::string> read_file_value(std::string_view bytes, Expect root);
// The normalised value of one already parsed JSON value; messages carry no position.
std::expected<json, std::string> read_parsed_value(const json& value, Expect root);

}  // namespace tovrin::reminders::detail
