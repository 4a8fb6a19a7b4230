/*
 * Holds the constant field table of each of the four record kinds and words what reader messages
 * say was expected. A row's member pointer fixes its JSON shape, optionality and accessors at
 * compile time. fields_of() hands a table out as a span, and the templates that build, store and
 * append records walk it row by row, so the row order is also the key order of the written text.
 */
#include "reminders/reminder_fields.h"

#include <fmt/format.h>

namespace tovrin::reminders::detail {

namespace {

// Since::Later sets `required` to false and `array_default` to true for settings, so older data
// may lack it.
constexpr Field kCollectionFields[] = {
    field<&ReminderCollection::schema_version>("schemaVersion"),
    field<&ReminderCollection::revision>("revision"),
    field<&ReminderCollection::reminders>("reminders"),
    field<&ReminderCollection::settings>("settings", Since::Later),
};

// Put Since::Later on a row added for a newer field. Without it a member that is not std::optional
// counts as required, and files written before it existed lack its key.
constexpr Field kRecordFields[] = {
    field<&ReminderRecord::id>("id"),
    field<&ReminderRecord::title>("title"),
    field<&ReminderRecord::description>("description"),
    field<&ReminderRecord::due_date>("dueDate"),
    field<&ReminderRecord::due_time>("dueTime"),
    field<&ReminderRecord::status>("status"),
    field<&ReminderRecord::source_type>("sourceType"),
    field<&ReminderRecord::source_id>("sourceId"),
    field<&ReminderRecord::source_title>("sourceTitle"),
    field<&ReminderRecord::source_block_id>("sourceBlockId", Since::Later),
    field<&ReminderRecord::source_line_text>("sourceLineText", Since::Later),
    field<&ReminderRecord::source_task_id>("sourceTaskId", Since::Later),
    field<&ReminderRecord::created_at>("createdAt"),
    field<&ReminderRecord::updated_at>("updatedAt"),
    field<&ReminderRecord::completed_at>("completedAt"),
    field<&ReminderRecord::acknowledged_on>("acknowledgedOn"),
    field<&ReminderRecord::snoozed_until>("snoozedUntil"),
    field<&ReminderRecord::history>("history"),
};

constexpr Field kEventFields[] = {
    field<&ReminderEvent::action>("action"),
    field<&ReminderEvent::at>("at"),
    field<&ReminderEvent::previous_date>("previousDate"),
};

constexpr Field kSettingsFields[] = {
    field<&ReminderSettings::daily_summary_enabled>("dailySummaryEnabled"),
};

const char* struct_name(Kind kind) {
  switch (kind) {
    case Kind::Collection: return "ReminderCollection";
    case Kind::Record: return "ReminderRecord";
    case Kind::Event: return "ReminderEvent";
    case Kind::Settings: return "ReminderSettings";
  }
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // kind is not handled.
  return "";
}

}  // namespace

std::span<const Field> fields_of(Kind kind) {
  switch (kind) {
    // The tables have static storage, so a span stays valid after the call.
    case Kind::Collection: return kCollectionFields;
    case Kind::Record: return kRecordFields;
    case Kind::Event: return kEventFields;
    case Kind::Settings: return kSettingsFields;
  }
  return {};
}

// `kind` matters for Type::Record alone; a list is "a sequence" whatever its elements are.
std::string expected_text(Type type, Kind kind) {
  switch (type) {
    case Type::String: return "a string";
    case Type::I64: return "i64";
    case Type::U32: return "u32";
    case Type::U64: return "u64";
    case Type::Bool: return "a boolean";
    case Type::List: return "a sequence";
    case Type::Record: return fmt::format("struct {}", struct_name(kind));
  }
  return "";
}

std::string length_expectation(Kind kind) {
  auto n = fields_of(kind).size();
  // Optional and Later rows count as well: a ReminderRecord has 18 elements, and ReminderSettings
  // gives "struct ReminderSettings with 1 element", without the s.
  return fmt::format("struct {} with {} element{}", struct_name(kind), n, n == 1 ? "" : "s");
}

}  // namespace tovrin::reminders::detail
