/*
 * Converts reminder collections, load results and settings between C++ records and JSON. Reading
 * takes two steps: the record reader checks the input and normalises it to objects holding every
 * field, then the records are built from that value, so a failed check returns its message before
 * any record exists. The file form is written directly as text, with nlohmann's dump as the
 * fallback, while command results go through a JSON value.
 */
#include "reminders/reminder_json.h"

#include "base/error_or.h"
#include "core/args.h"
#include "reminders/reminder_fields.h"
#include "reminders/reminder_reader.h"

namespace tovrin::reminders {

using detail::Expect;
using detail::Kind;
using detail::Type;

namespace {

// Relies on the reader having run first: array-form records are already objects here and integers
// are range-checked.
std::vector<ReminderRecord> build_list(const json& list) {
  std::vector<ReminderRecord> out;
  detail::load_value(out, list);
  return out;
}

}  // namespace

std::expected<ReminderCollection, std::string> json_from_slice_reminder_collection(std::string_view bytes) {
  // The false makes the root non-optional, so a file holding just null is refused with an invalid
  // type message.
  auto normalised = TOVRIN_TRY(detail::read_file_value(bytes, Expect{Type::Record, Kind::Collection, false}));
  return detail::build<ReminderCollection>(normalised);
}

json reminder_collection_json(const ReminderCollection& c) { return detail::write(c); }

json reminder_load_result_json(const ReminderLoadResult& result) {
  json out = json::object();
  out["collection"] = reminder_collection_json(result.collection);
  out["recoveredFromBackup"] = result.recovered_from_backup;
  return out;
}

// The size estimate leaves slack: 10,000 reminders reserve 8,001,024 bytes against roughly
// 7,300,000 needed.
std::expected<std::string, std::string> encode_reminders_file(const ReminderCollection& collection, std::string reuse,
                                                              const FileFormPieces& pieces) {
  // A list of 10,000 reminders takes about 730 bytes each.
  detail::FileText text(1024 + collection.reminders.size() * 800, std::move(reuse), pieces);
  detail::append_record(text, collection, 0);
  // Invalid UTF-8 only clears the flag, so it has to be tested after the whole collection is
  // written.
  if (text.valid) return std::move(text).take();
  try {
    // nlohmann's indented form is the file form: one member or element per line, "[]" for an
    // empty list, control characters as \u00xx, everything else as UTF-8.
    return reminder_collection_json(collection).dump(2);
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::string encode_reminder_collection_result(const ReminderCollection& collection) {
  // Replacing invalid UTF-8 with U+FFFD keeps dump from throwing, unlike the strict file form.
  return reminder_collection_json(collection).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string encode_reminder_load_result(const ReminderLoadResult& result) {
  return reminder_load_result_json(result).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::expected<std::vector<ReminderRecord>, std::string> read_reminder_list(const json& value) {
  // One bad element fails the whole list; an empty array is accepted.
  auto normalised = TOVRIN_TRY(detail::read_parsed_value(value, Expect{Type::List, Kind::Record, false}));
  return build_list(normalised);
}

std::expected<ReminderSettings, std::string> read_reminder_settings(const json& value) {
  auto normalised = TOVRIN_TRY(detail::read_parsed_value(value, Expect{Type::Record, Kind::Settings, false}));
  return detail::build<ReminderSettings>(normalised);
}

std::expected<std::vector<ReminderRecord>, std::string> ipc_arg_reminders(const Args& args) {
  return args.required<std::vector<ReminderRecord>>("reminders", read_reminder_list);
}

std::expected<ReminderSettings, std::string> ipc_arg_reminder_settings(const Args& args) {
  return args.required<ReminderSettings>("settings", read_reminder_settings);
}

}  // namespace tovrin::reminders
