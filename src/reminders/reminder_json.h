#pragma once
// The JSON forms of the reminder records: the reminders file, command arguments and results.
//
// A record is read from an object (members by name, unknown ones passed over, a member given twice
// refused) or from an array (fields by position). Messages follow the wording the front-end shows:
// "missing field `id`", "invalid type: null, expected a string", "invalid length 12, expected
// struct ReminderRecord with 18 elements", "trailing characters"; the file reader adds
// " at line L column C".
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "reminders/reminder_records.h"

namespace tovrin {
class Args;
}

namespace tovrin::reminders {

// Reads a whole reminders file; only white space may follow the collection.
std::expected<ReminderCollection, std::string> json_from_slice_reminder_collection(std::string_view bytes);

// Receives a file form while it is being encoded, in pieces of about a megabyte that together are
// the start of the text answered (the rest is only in the answer). A piece is valid during the call.
using FileFormPieces = std::function<void(std::string_view piece)>;

// The file form: members in field order, two-space indentation, no final line feed. The text is
// written into the memory of `reuse` (its bytes do not matter) when it is large enough.
std::expected<std::string, std::string> encode_reminders_file(const ReminderCollection& collection,
                                                              std::string reuse = {},
                                                              const FileFormPieces& pieces = {});

json reminder_collection_json(const ReminderCollection& collection);
json reminder_load_result_json(const ReminderLoadResult& result);
// Compact texts of the two results.
std::string encode_reminder_collection_result(const ReminderCollection& collection);
std::string encode_reminder_load_result(const ReminderLoadResult& result);

// Readers of one already parsed JSON value; the message carries no position.
std::expected<std::vector<ReminderRecord>, std::string> read_reminder_list(const json& value);
std::expected<ReminderSettings, std::string> read_reminder_settings(const json& value);

// The `reminders` and `settings` arguments of save_reminders; failures are the full
// "invalid args" text.
std::expected<std::vector<ReminderRecord>, std::string> ipc_arg_reminders(const Args& args);
std::expected<ReminderSettings, std::string> ipc_arg_reminder_settings(const Args& args);

}  // namespace tovrin::reminders
