/*
 * Checks a reminder list field by field and stops at the first broken rule. The collection check
 * tests version and size, then takes the records in order, testing each ID before the record's
 * other fields, so an early bad record hides later ones. Absent optional fields pass unless
 * another field requires them. The text, date and time helpers share no state, and the list is
 * only read, so a caller may run the check on another thread while nothing changes the list.
 */
#include "reminders/reminder_validation.h"

#include <array>
#include <unordered_set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tovrin::reminders {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Both positions must already be known to hold ASCII digits, since nothing is checked here; "07"
// gives 0 * 10 + 7 = 7.
int two_digits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (auto w : words) {
    if (word == w) return true;
  }
  return false;
}

bool is_id(std::string_view id) {
  if (id.size() < 8 || id.size() > 128) return false;
  for (char c : id) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-') return false;
  }
  return true;
}

bool is_task_id(std::string_view id) {
  if (id.size() < 4 || id.size() > 24) return false;
  for (char c : id) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c)) return false;
  }
  return true;
}

bool at_most_chars(const std::optional<std::string>& text, std::size_t limit) {
  return !text || character_count(*text) <= limit;
}

bool valid_optional_date(const std::optional<std::string>& text) { return !text || is_valid_calendar_date(*text); }

std::expected<void, std::string> validate_reminder(const ReminderRecord& r) {
  using Fail = std::unexpected<std::string>;
  // The title is trimmed only to refuse one that is all white space; its length is counted
  // untrimmed, so surrounding spaces use up the 256.
  if (trim_white_space(r.title).empty() || character_count(r.title) > 256 || character_count(r.description) > 2000 ||
      !is_valid_calendar_date(r.due_date)) {
    return Fail("Invalid reminder title, description, or date");
  }
  if (r.due_time && !is_valid_time(*r.due_time)) return Fail("Invalid reminder time");
  if (!one_of(r.status, {"pending", "completed", "deleted"}) || r.created_at < 1 || r.updated_at < 1) {
    return Fail("Invalid reminder status or timestamp");
  }
  // Type and ID must be present or absent together; this test comes first so that the next one can
  // dereference source_id whenever source_type is set. The ID's limit is in bytes, the title's in
  // characters.
  if (r.source_type.has_value() != r.source_id.has_value() ||
      (r.source_type && (!one_of(*r.source_type, {"note", "quickNote"}) || r.source_id->size() > 128)) ||
      !at_most_chars(r.source_title, 256)) {
    return Fail("Invalid reminder source");
  }
  if (r.source_block_id) {
    // An absent source_type also compares unequal to "note", so a block ID without a source is
    // refused here.
    if (*r.source_block_id < 1 || *r.source_block_id > 4'294'967'294u || r.source_type != "note" ||
        !at_most_chars(r.source_line_text, 256)) {
      return Fail("Invalid reminder line target");
    }
  } else if (r.source_line_text) {
    return Fail("Invalid reminder line target");
  }
  // A task ID needs a block ID, which by the check above already implies a "note" source.
  if (r.source_task_id && (!r.source_block_id || !is_task_id(*r.source_task_id))) {
    return Fail("Invalid reminder task target");
  }
  if (!valid_optional_date(r.acknowledged_on) || r.history.size() > 500) return Fail("Invalid reminder history");
  for (const auto& e : r.history) {
    if (!one_of(e.action, {"created", "edited", "completed", "reopened", "snoozed", "dismissed", "deleted", "restored",
                           "relinked"}) ||
        e.at < 1 || !valid_optional_date(e.previous_date)) {
      return Fail("Invalid reminder history event");
    }
  }
  return {};
}

}  // namespace

std::size_t character_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts once.
    // Malformed text is not detected.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view trim_white_space(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t at = start;
    UChar32 c;
    U8_NEXT(s, at, length, c);
    // A malformed sequence gives a negative c and ends the trimming, so it stays in the result.
    // `start` moves only past confirmed white space.
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    start = at;
  }
  int32_t end = length;
  // Stopping at `start` makes text of white space alone yield an empty view.
  while (end > start) {
    int32_t at = end;
    UChar32 c;
    U8_PREV(s, start, at, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = at;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool is_valid_calendar_date(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_ascii_digit(t[i])) return false;
  }
  int year = two_digits(t, 0) * 100 + two_digits(t, 2);
  int month = two_digits(t, 5);
  int day = two_digits(t, 8);
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 are leap years, 1900 is not: it divides by 100 but not by 400.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
  return day <= last;
}

bool is_valid_time(std::string_view t) {
  if (t.size() != 5 || t[2] != ':') return false;
  for (std::size_t i : {0, 1, 3, 4}) {
    if (!is_ascii_digit(t[i])) return false;
  }
  return two_digits(t, 0) <= 23 && two_digits(t, 3) <= 59;
}

std::expected<void, std::string> validate_reminder_collection(const ReminderCollection& collection) {
  if (collection.schema_version != 1 || collection.reminders.size() > kMaxReminders) {
    return std::unexpected(std::string(kUnsupportedReminderFile));
  }
  // The set holds views into the records' own strings, so the collection must stay unchanged
  // during the check. IDs differing only in case count as distinct.
  std::unordered_set<std::string_view> ids;
  ids.reserve(collection.reminders.size());
  for (const auto& r : collection.reminders) {
    if (!is_id(r.id) || !ids.insert(r.id).second) return std::unexpected("Invalid or duplicate reminder ID");
    if (auto ok = validate_reminder(r); !ok) return ok;
  }
  return {};
}

}  // namespace tovrin::reminders
