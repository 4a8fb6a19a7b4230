// The value rules of stored and saved reminder lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "reminders/reminder_validation.h"

namespace tovrin::reminders {
namespace {

// The baseline that TEST_P changes: it passes validation as it stands, so whatever a row of kRules
// alters decides the answer. The default ID is 13 bytes of letters, digits and a hyphen. The due
// time and the source fields are left unset, so a row about them has to add them first.
ReminderRecord valid_record(std::string id = "reminder-0001") {
  ReminderRecord r;
  r.id = std::move(id);
  r.title = "Water the plants";
  r.description = "";
  r.due_date = "2024-03-01";
  r.status = "pending";
  // One above the refused 0 of CreatedAtZero, so the baseline sits right at the lower limit for
  // this timestamp.
  r.created_at = 1;
  r.updated_at = 1;
  // Rows that push a further event test it behind this valid one, so a check of the first event
  // alone would not satisfy them.
  r.history = {{"created", 1, std::nullopt}};
  return r;
}

// Turns success and failure into one string, so a test compares accepted and refused lists the
// same way and a failing test prints the message that came back.
std::string message_for(const ReminderCollection& c) {
  auto ok = validate_reminder_collection(c);
  return ok ? "ok" : ok.error();
}

// One row of the table. The change runs on a fresh valid record, and the message is compared in
// full. The name ends up in the test's name, so it must be unique and hold just letters, digits or
// underscores.
struct Rule {
  const char* name;
  std::function<void(ReminderRecord&)> change;
  const char* message;
};

// Must stay the same text that message_for returns for success, or the accepted rows would fail.
constexpr const char* kOk = "ok";
constexpr const char* kId = "Invalid or duplicate reminder ID";
// Title, description and due date share this message, so it can't tell which of them was refused.
// That is why a row changes one of the three at a time.
constexpr const char* kText = "Invalid reminder title, description, or date";
constexpr const char* kTime = "Invalid reminder time";
constexpr const char* kStatus = "Invalid reminder status or timestamp";
constexpr const char* kSource = "Invalid reminder source";
constexpr const char* kLine = "Invalid reminder line target";
constexpr const char* kTask = "Invalid reminder task target";
constexpr const char* kHistory = "Invalid reminder history";
constexpr const char* kEvent = "Invalid reminder history event";

// The smallest source that is accepted: type and ID have to come together, as NoteWithoutId and
// IdWithoutType show. Rows about later rules call this first, so that the source check doesn't
// answer before the rule they are about.
void note_source(ReminderRecord& r) {
  r.source_type = "note";
  r.source_id = "n1";
}

// Many rows stand in pairs on either side of a limit, the last accepted value and the first
// refused one: an ID of 7 bytes fails and 8 pass, 128 pass and 129 fail. Moving a limit therefore
// means changing both rows of its pair.
const Rule kRules[] = {
    {"Id7Bytes", [](auto& r) { r.id = "abcdefg"; }, kId},
    {"Id8Bytes", [](auto& r) { r.id = "abcdefgh"; }, kOk},
    {"Id128Bytes", [](auto& r) { r.id = std::string(128, 'a'); }, kOk},
    {"Id129Bytes", [](auto& r) { r.id = std::string(129, 'a'); }, kId},
    {"IdUnderscore", [](auto& r) { r.id = "abc_defgh"; }, kId},
    {"IdNonAscii", [](auto& r) { r.id = "abcdefgh\u00e9"; }, kId},
    {"TitleBlank", [](auto& r) { r.title = " \t \u3000"; }, kText},
    {"Title256Wide",
     [](auto& r) {
       // 256 characters of four UTF-8 bytes each make 1024 bytes and still pass, while 257 plain
       // letters fail in the next row. The title limit counts characters, not bytes.
       r.title.clear();
       for (int i = 0; i < 256; ++i) r.title += "\U0001F600";
     },
     kOk},
    {"Title257", [](auto& r) { r.title = std::string(257, 'x'); }, kText},
    {"Description2000", [](auto& r) { r.description = std::string(2000, 'x'); }, kOk},
    {"Description2001", [](auto& r) { r.description = std::string(2001, 'x'); }, kText},
    {"LeapDay2024", [](auto& r) { r.due_date = "2024-02-29"; }, kOk},
    {"LeapDay2000", [](auto& r) { r.due_date = "2000-02-29"; }, kOk},
    {"NoLeapDay2023", [](auto& r) { r.due_date = "2023-02-29"; }, kText},
    {"NoLeapDay1900", [](auto& r) { r.due_date = "1900-02-29"; }, kText},
    {"April31", [](auto& r) { r.due_date = "2024-04-31"; }, kText},
    {"Month13", [](auto& r) { r.due_date = "2024-13-01"; }, kText},
    {"Day00", [](auto& r) { r.due_date = "2024-00-10"; }, kText},
    {"Year0", [](auto& r) { r.due_date = "0000-01-01"; }, kText},
    {"ShortMonth", [](auto& r) { r.due_date = "2024-1-01"; }, kText},
    {"Time0000", [](auto& r) { r.due_time = "00:00"; }, kOk},
    {"Time2359", [](auto& r) { r.due_time = "23:59"; }, kOk},
    {"Time2400", [](auto& r) { r.due_time = "24:00"; }, kTime},
    {"Time1260", [](auto& r) { r.due_time = "12:60"; }, kTime},
    {"Time930", [](auto& r) { r.due_time = "9:30"; }, kTime},
    {"TimeSeconds", [](auto& r) { r.due_time = "09:30:00"; }, kTime},
    {"StatusCapital", [](auto& r) { r.status = "Pending"; }, kStatus},
    {"StatusDeleted", [](auto& r) { r.status = "deleted"; }, kOk},
    {"CreatedAtZero", [](auto& r) { r.created_at = 0; }, kStatus},
    {"UpdatedAtNegative", [](auto& r) { r.updated_at = -1; }, kStatus},
    {"CompletedAtUnchecked",
     [](auto& r) {
       // created_at is refused at 0 and updated_at at -1, yet these two fields take such values:
       // the validator leaves them alone.
       r.completed_at = -5;
       r.snoozed_until = 0;
     },
     kOk},
    {"NoteWithoutId", [](auto& r) { r.source_type = "note"; }, kSource},
    {"IdWithoutType", [](auto& r) { r.source_id = "n1"; }, kSource},
    {"UnknownSourceType",
     [](auto& r) {
       // With the ID in place, the capital letter is the one thing wrong, so source types are
       // compared case by case.
       note_source(r);
       r.source_type = "Note";
     },
     kSource},
    {"QuickNote",
     [](auto& r) {
       // The helper has to run first, since it would set the type back to "note".
       note_source(r);
       r.source_type = "quickNote";
     },
     kOk},
    {"SourceId128Bytes",
     [](auto& r) {
       note_source(r);
       // 126 letters and one two-byte character make exactly 128 bytes.
       r.source_id = std::string(126, 'x') + "\u00e9";
     },
     kOk},
    {"SourceId129Bytes",
     [](auto& r) {
       note_source(r);
       // 127 letters and one two-byte character are 128 characters but 129 bytes. The refusal
       // shows that this limit counts bytes, unlike the one for titles.
       r.source_id = std::string(127, 'x') + "\u00e9";
     },
     kSource},
    {"SourceTitleAlone", [](auto& r) { r.source_title = "t"; }, kOk},
    {"SourceTitle257", [](auto& r) { r.source_title = std::string(257, 't'); }, kSource},
    {"BlockId",
     [](auto& r) {
       note_source(r);
       // This is 2^32 - 2, the highest block ID that passes; BlockIdMax is one more and fails.
       r.source_block_id = 4294967294u;
       r.source_line_text = "l";
     },
     kOk},
    {"BlockIdZero",
     [](auto& r) {
       note_source(r);
       r.source_block_id = 0;
     },
     kLine},
    {"BlockIdMax",
     [](auto& r) {
       note_source(r);
       r.source_block_id = 4294967295u;
     },
     kLine},
    {"BlockIdQuickNote",
     [](auto& r) {
       note_source(r);
       // The same block ID passes on a "note" source in the TaskId row, so here the type is what
       // makes the line target invalid.
       r.source_type = "quickNote";
       r.source_block_id = 1;
     },
     kLine},
    {"BlockIdNoSource", [](auto& r) { r.source_block_id = 1; }, kLine},
    {"LineTextAlone",
     [](auto& r) {
       note_source(r);
       r.source_line_text = "l";
     },
     kLine},
    {"LineText257",
     [](auto& r) {
       note_source(r);
       r.source_block_id = 1;
       // The block ID is set, so the length of the text is what fails, not a missing block as in
       // LineTextAlone.
       r.source_line_text = std::string(257, 'l');
     },
     kLine},
    {"TaskId",
     [](auto& r) {
       note_source(r);
       r.source_block_id = 1;
       // Four characters is the shortest length taken, since TaskId3 fails. Both letter cases and
       // digits are allowed.
       r.source_task_id = "abC9";
     },
     kOk},
    {"TaskIdNoBlock",
     [](auto& r) {
       note_source(r);
       // The ID itself would pass; it is refused for want of a block, and with the task message
       // rather than the line one.
       r.source_task_id = "abcd";
     },
     kTask},
    {"TaskId3",
     [](auto& r) {
       note_source(r);
       r.source_block_id = 1;
       r.source_task_id = "abc";
     },
     kTask},
    {"TaskId25",
     [](auto& r) {
       note_source(r);
       r.source_block_id = 1;
       r.source_task_id = std::string(25, 'a');
     },
     kTask},
    {"TaskIdHyphen",
     [](auto& r) {
       note_source(r);
       r.source_block_id = 1;
       // Five characters is within the length limits, so the hyphen is at fault, although reminder
       // IDs may contain one.
       r.source_task_id = "ab-cd";
     },
     kTask},
    {"AcknowledgedWord", [](auto& r) { r.acknowledged_on = "yesterday"; }, kHistory},
    {"History500",
     [](auto& r) {
       // Replaces the baseline event. The 500 equal events also show that repeated events are
       // accepted.
       r.history.assign(500, {"snoozed", 5, std::nullopt});
     },
     kOk},
    {"History501",
     [](auto& r) {
       r.history.assign(501, {"snoozed", 5, std::nullopt});
     },
     kHistory},
    {"EmptyHistory", [](auto& r) { r.history.clear(); }, kOk},
    {"ActionCapital",
     [](auto& r) {
       r.history.push_back({"Edited", 5, std::nullopt});
     },
     kEvent},
    {"EventAtZero",
     [](auto& r) {
       r.history.push_back({"edited", 0, std::nullopt});
     },
     kEvent},
    {"PreviousDateBad",
     [](auto& r) {
       // February 30 has the right shape but is no date even in a leap year, so previous dates go
       // through a calendar check as due dates do.
       r.history.push_back({"edited", 5, "2024-02-30"});
     },
     kEvent},
    {"PreviousDate",
     [](auto& r) {
       r.history.push_back({"edited", 5, "2024-02-29"});
     },
     kOk},
    // The first broken rule in check order wins.
    {"TimeBeforeStatus",
     [](auto& r) {
       // Both fields are wrong, and the time message shows that the status is looked at later.
       r.due_time = "25:00";
       r.status = "x";
     },
     kTime},
    {"TitleBeforeTime",
     [](auto& r) {
       r.title = "";
       r.due_time = "25:00";
     },
     kText},
};

class Validation : public testing::TestWithParam<Rule> {};

TEST_P(Validation, RecordRule) {
  ReminderCollection c;
  c.reminders = {valid_record()};
  // The record is changed inside the collection, so the whole validator runs on it, not a single
  // rule.
  GetParam().change(c.reminders[0]);
  EXPECT_EQ(message_for(c), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Rules, Validation, testing::ValuesIn(kRules),
                         [](const auto& info) { return info.param.name; });

TEST(ValidationCollection, VersionSizeAndIds) {
  ReminderCollection c;
  // A default collection is valid: its version is accepted and an empty list is fine.
  EXPECT_EQ(message_for(c), "ok");
  c.schema_version = 2;
  EXPECT_EQ(message_for(c), "Unsupported reminder file version or size");
  c.schema_version = 1;
  c.reminders.reserve(10'001);
  // The number keeps the IDs distinct, and "reminder-0" already has 10 bytes, above the minimum of
  // 8. Exactly 10,000 reminders pass; the one added below makes the list too long.
  for (int i = 0; i < 10'000; ++i) c.reminders.push_back(valid_record("reminder-" + std::to_string(i)));
  EXPECT_EQ(message_for(c), "ok");
  // Reported before any reminder is looked at, even a broken one.
  c.reminders.push_back(valid_record("bad"));
  EXPECT_EQ(message_for(c), "Unsupported reminder file version or size");

  ReminderCollection cased;
  // IDs that differ in the case of one letter are two different IDs.
  cased.reminders = {valid_record("Reminder-0001"), valid_record("reminder-0001")};
  EXPECT_EQ(message_for(cased), "ok");
  ReminderCollection twice;
  auto broken = valid_record("reminder-0001");
  // The second record breaks the text and status rules as well as repeating an ID. The ID message
  // is expected, so the duplicate check comes ahead of the record's other rules.
  broken.title = "";
  broken.status = "x";
  twice.reminders = {valid_record("reminder-0001"), broken};
  EXPECT_EQ(message_for(twice), "Invalid or duplicate reminder ID");
}

}  // namespace
}  // namespace tovrin::reminders
