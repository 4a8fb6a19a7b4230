#pragma once
// The value rules every stored and every saved reminder list must meet. The first broken rule
// gives one fixed message; the store passes it on unchanged.
#include <expected>
#include <string>
#include <string_view>

#include "reminders/reminder_records.h"

namespace tovrin::reminders {

// The most reminders a list holds, and the refusal of a list of more or of another version.
inline constexpr std::size_t kMaxReminders = 10'000;
inline constexpr const char* kUnsupportedReminderFile = "Unsupported reminder file version or size";

std::expected<void, std::string> validate_reminder_collection(const ReminderCollection& collection);

// YYYY-MM-DD with year 0001-9999 and a day that exists in that month (Gregorian leap years).
bool is_valid_calendar_date(std::string_view text);
// HH:MM on the 24-hour clock.
bool is_valid_time(std::string_view text);

// Unicode scalar values in UTF-8 text.
std::size_t character_count(std::string_view text);
// Removes characters with the Unicode White_Space property from both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace tovrin::reminders
