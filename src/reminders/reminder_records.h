#pragma once
// The reminder list as the front-end hands it to the core and as "reminders.json" holds it.
// The core gives the values no meaning beyond their JSON type; the validator restricts their form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::reminders {

struct ReminderEvent {
  std::string action;
  std::int64_t at = 0;
  std::optional<std::string> previous_date;
  bool operator==(const ReminderEvent&) const = default;
};

struct ReminderRecord {
  std::string id;
  std::string title;
  std::string description;
  std::string due_date;
  std::optional<std::string> due_time;
  std::string status;
  std::optional<std::string> source_type;
  std::optional<std::string> source_id;
  std::optional<std::string> source_title;
  std::optional<std::uint32_t> source_block_id;
  std::optional<std::string> source_line_text;
  std::optional<std::string> source_task_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> completed_at;
  std::optional<std::string> acknowledged_on;
  std::optional<std::int64_t> snoozed_until;
  std::vector<ReminderEvent> history;
  bool operator==(const ReminderRecord&) const = default;
};

struct ReminderSettings {
  bool daily_summary_enabled = true;
  bool operator==(const ReminderSettings&) const = default;
};

struct ReminderCollection {
  std::uint32_t schema_version = 1;
  std::uint64_t revision = 0;
  std::vector<ReminderRecord> reminders;
  ReminderSettings settings;
  bool operator==(const ReminderCollection&) const = default;
};

struct ReminderLoadResult {
  ReminderCollection collection;
  bool recovered_from_backup = false;
};

}  // namespace tovrin::reminders
