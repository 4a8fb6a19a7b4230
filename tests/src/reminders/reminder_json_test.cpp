// The reminder records' JSON forms: the file reader's and the argument readers' messages, and the
// exact file form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "reminders/reminder_json.h"

namespace tovrin::reminders {
namespace {

// One valid record in object form, with every member.
const std::string kRecord =
    R"({"id":"abcdefgh-1","title":"T","description":"","dueDate":"2024-01-02","dueTime":null,)"
    R"("status":"pending","sourceType":null,"sourceId":null,"sourceTitle":null,"sourceBlockId":null,)"
    R"("sourceLineText":null,"sourceTaskId":null,"createdAt":1,"updatedAt":2,"completedAt":null,)"
    R"("acknowledgedOn":null,"snoozedUntil":null,"history":[]})";

// Both arguments are pasted in as raw JSON text, so a case can pass several records, none, or a
// value of the wrong type.
std::string file_with(const std::string& reminders, const std::string& settings = R"({"dailySummaryEnabled":true})") {
  return R"({"schemaVersion":1,"revision":0,"reminders":[)" + reminders + R"(],"settings":)" + settings + "}";
}

// kRecord with one member's value replaced, or the member removed when `value` is empty.
std::string record_with(const std::string& key, const std::string& value, std::string r = kRecord) {
  // Takes the first place where the quoted name and its colon stand together. The key must be
  // present in the record, because a failed search is not handled.
  auto at = r.find("\"" + key + "\":");
  // Skips the name, its two quotes and the colon: for `title` that is 5 + 3 = 8 characters, which
  // lands on the first character of the value.
  auto start = at + key.size() + 3;
  // Looks for the end of the old value, which is a comma or closing bracket outside any nested
  // list or object. For `history` the "[" raises the depth to 1, the "]" brings it back to 0, and
  // the record's own "}" ends the scan. Strings are not recognised, so the value being replaced
  // must not contain commas or brackets inside quotes.
  std::size_t depth = 0, end = start;
  for (; end < r.size(); ++end) {
    char c = r[end];
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
  }
  if (value.empty()) {
    // Exactly one comma has to go with the member or the JSON breaks: the one after it, or for the
    // last member, `history`, the one before it.
    std::size_t from = at, to = end;
    if (r[to] == ',') ++to;
    else if (r[from - 1] == ',') --from;
    return r.replace(from, to - from, "");
  }
  // The value goes in unchecked, which lets a case add further members after it: `"a","title":"b"`
  // makes the title appear twice.
  return r.replace(start, end - start, value);
}

// A record in array form with the first n of its 18 fields.
std::string record_array(std::size_t n) {
  // The values stand in the order the array form expects, since position is all that tells them
  // apart there. The nineteenth is one too many on purpose, for the case of a surplus element, so
  // n may be at most 19.
  const std::vector<std::string> values = {R"("abcdefgh-1")",
                                           R"("T")",
                                           R"("")",
                                           R"("2024-01-02")",
                                           "null",
                                           R"("pending")",
                                           "null",
                                           "null",
                                           "null",
                                           "null",
                                           "null",
                                           "null",
                                           "1",
                                           "2",
                                           "null",
                                           "null",
                                           "null",
                                           "[]",
                                           R"("extra")"};
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + values[i];
  return out + "]";
}

// Reads a file and answers its message, or "ok".
std::string file_message(const std::string& text) {
  // The reader answers either a collection or an error text. Both are folded into one string so
  // that a table can hold good and bad files side by side.
  auto c = json_from_slice_reminder_collection(text);
  return c ? "ok" : c.error();
}

// The message without its " at line L column C".
std::string without_position(const std::string& message) {
  // Searches from the end because the position is the last part of a message, and a quoted value
  // earlier in it could contain the same words. A message without a position, such as "ok", comes
  // back unchanged.
  auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits.
struct Case {
  std::string name;
  std::string file;
  std::string message;  // without the position; "ok" when it reads
};

// The instantiation runs these cases as the suite Messages/FileReader, which keeps them apart from
// the plain FileReader tests further down that need no parameter.
class FileReader : public testing::TestWithParam<Case> {};

TEST_P(FileReader, AnswersItsMessage) {
  const auto& c = GetParam();
  std::string got = file_message(c.file);
  EXPECT_EQ(without_position(got), c.message) << c.file;
  // The comparison above drops the position, so this makes sure that a failing file did report
  // one. The exact numbers are checked in NamesLineAndColumn.
  if (c.message != "ok") {
    EXPECT_NE(got.find(" at line "), std::string::npos) << "no position in: " << got;
  }
}

// Some rules are easy to miss in this table. Member names are case-sensitive, so "ID" is an
// unknown member and `id` is missing. A number with a point or exponent is never an integer, even
// 5.0. A schema version of 2 is read without complaint. Optional members may be left out of an
// object, but `history` may not. A `title` nested inside an unknown member does not count as a
// second title. Both truncated files end inside the quoted name "reminders", which covers bytes 32
// to 42.
INSTANTIATE_TEST_SUITE_P(
    Messages, FileReader,
    testing::Values(
        Case{"Valid", file_with(kRecord), "ok"},
        Case{"NoHistory", file_with(record_with("history", "")), "missing field `history`"},
        Case{"NullHistory", file_with(record_with("history", "null")), "invalid type: null, expected a sequence"},
        Case{"CapitalisedId", file_with(record_with("id", "").insert(1, R"("ID":"abcdefgh-1",)")),
             "missing field `id`"},
        Case{"TitleTwice", file_with(record_with("title", R"("a","title":"b")")), "duplicate field `title`"},
        Case{"NullTitle", file_with(record_with("title", "null")), "invalid type: null, expected a string"},
        Case{"TitleNumber", file_with(record_with("title", "5")), "invalid type: integer `5`, expected a string"},
        Case{"TitleSequence", file_with(record_with("title", "[]")), "invalid type: sequence, expected a string"},
        Case{"DueTimeMap", file_with(record_with("dueTime", "{}")), "invalid type: map, expected a string"},
        Case{"CreatedAtExponent", file_with(record_with("createdAt", "1.7e12")),
             "invalid type: floating point `1700000000000.0`, expected i64"},
        Case{"CreatedAtPointZero", file_with(record_with("createdAt", "5.0")),
             "invalid type: floating point `5.0`, expected i64"},
        Case{"CreatedAtNegative", file_with(record_with("createdAt", "-5")), "ok"},
        Case{"CreatedAtAboveI64", file_with(record_with("createdAt", "9223372036854775808")),
             "invalid value: integer `9223372036854775808`, expected i64"},
        Case{"CreatedAtString", file_with(record_with("createdAt", R"("1")")),
             "invalid type: string \"1\", expected i64"},
        Case{"BlockIdAboveU32", file_with(record_with("sourceBlockId", "4294967296")),
             "invalid value: integer `4294967296`, expected u32"},
        Case{"BlockIdNegative", file_with(record_with("sourceBlockId", "-1")),
             "invalid value: integer `-1`, expected u32"},
        Case{"BlockIdZero", file_with(record_with("sourceBlockId", "0")), "ok"},
        Case{"BlockIdMax", file_with(record_with("sourceBlockId", "4294967295")), "ok"},
        Case{"OptionalsMissing",
             file_with(record_with("dueTime", "", record_with("sourceBlockId", "", record_with("completedAt", "")))),
             "ok"},
        Case{"BoolAsString", file_with(kRecord, R"({"dailySummaryEnabled":"yes"})"),
             "invalid type: string \"yes\", expected a boolean"},
        Case{"EmptySettings", file_with(kRecord, "{}"), "missing field `dailySummaryEnabled`"},
        Case{"NullSettings", file_with(kRecord, "null"), "invalid type: null, expected struct ReminderSettings"},
        Case{"SettingsTwoElements", file_with(kRecord, "[true,false]"), "trailing characters"},
        Case{"RevisionNegative", R"({"schemaVersion":1,"revision":-1,"reminders":[]})",
             "invalid value: integer `-1`, expected u64"},
        Case{"SchemaVersionTwo", R"({"schemaVersion":2,"revision":0,"reminders":[]})", "ok"},
        Case{"RemindersMap", R"({"schemaVersion":1,"revision":0,"reminders":{}})",
             "invalid type: map, expected a sequence"},
        Case{"ReminderString", file_with(R"("x")"), "invalid type: string \"x\", expected struct ReminderRecord"},
        Case{"RecordArray18", file_with(record_array(18)), "ok"},
        Case{"RecordArray11", file_with(record_array(11)),
             "invalid length 12, expected struct ReminderRecord with 18 elements"},
        Case{"RecordArray19", file_with(record_array(19)), "trailing characters"},
        Case{"EventArray2", file_with(record_with("history", R"([["created",1]])")),
             "invalid length 2, expected struct ReminderEvent with 3 elements"},
        Case{"EventArray3", file_with(record_with("history", R"([["created",1,null]])")), "ok"},
        Case{"CollectionArray3", R"([1,0,[]])", "ok"},
        Case{"CollectionArray2", R"([1,0])", "invalid length 2, expected struct ReminderCollection with 4 elements"},
        Case{"CollectionArray5", R"([1,0,[],[true],7])", "trailing characters"},
        Case{"RootNull", "null", "invalid type: null, expected struct ReminderCollection"},
        Case{"UnknownMemberPassedOver",
             file_with(record_with("title", R"("T","extra":{"deep":[1,{"x":null}],"title":5},"extra":2)")), "ok"},
        Case{"TextAfterCollection", file_with(kRecord) + " x", "trailing characters"},
        Case{"SecondValueAfterCollection", file_with(kRecord) + "{}", "trailing characters"},
        Case{"ByteOrderMark", "\xEF\xBB\xBF" + file_with(kRecord), "expected value"},
        Case{"Truncated", file_with(kRecord).substr(0, 40), "EOF while parsing a value"},
        Case{"TruncatedInString", file_with(kRecord).substr(0, 37), "EOF while parsing a value"},
        Case{"Empty", "", "EOF while parsing a value"}),
    [](const auto& info) { return info.param.name; });

// A malformed passed-over member still fails: its message is the JSON parser's own.
TEST(FileReader, MalformedPassedOverMemberFails) {
  // The replacement text adds an unknown member whose list stops after a comma. Passing over a
  // member must still check its syntax, or a damaged file would be read as a good one.
  std::string got = file_message(file_with(record_with("title", R"("T","extra":[1,})")));
  EXPECT_NE(got, "ok");
  EXPECT_NE(got.find(" at line 1 column "), std::string::npos) << got;
  // A fault on the last byte is not an early end.
  EXPECT_FALSE(file_message(R"({"schemaVersion":1,"x":[1,})").starts_with("EOF")) << got;
}

TEST(FileReader, RecordArraysOfEachShortLength) {
  // Fields 9 to 11 take their defaults, so a short array fails at its own length or at 12.
  for (std::size_t n = 0; n < 18; ++n) {
    // With 9 elements the reader fills in indexes 9, 10 and 11 and stops at index 12, `createdAt`,
    // so it reports 12. With 8 it stops at index 8 and reports 8. Optional fields elsewhere get no
    // such help: 14 elements fail at `completedAt`, although an object may leave that member out.
    std::size_t expected = (n >= 9 && n <= 12) ? 12 : n;
    EXPECT_EQ(without_position(file_message(file_with(record_array(n)))),
              "invalid length " + std::to_string(expected) + ", expected struct ReminderRecord with 18 elements")
        << n << " elements";
  }
}

// One list mixes a record in array form with one in object form, and the collection itself is an
// array of three elements, so its settings are absent.
TEST(FileReader, ArrayDefaultsAndMissingOptionals) {
  auto c =
      json_from_slice_reminder_collection(R"([1,7,[)" + record_array(18) + "," + record_with("dueTime", "") + "]]");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->revision, 7u);
  // True is the default taken when the settings are left out.
  EXPECT_TRUE(c->settings.daily_summary_enabled);
  ASSERT_EQ(c->reminders.size(), 2u);
  // An explicit null and a missing member both end as an empty optional: the first record has null
  // for its block id, the second has no `dueTime` at all.
  EXPECT_FALSE(c->reminders[0].source_block_id);
  EXPECT_FALSE(c->reminders[1].due_time);
}

TEST(FileReader, NamesLineAndColumn) {
  struct Where {
    std::string file, message;
  };
  // Lines and columns count from 1, and the column is the last byte read when the fault was
  // noticed. For `-1` in the first file that is the digit, column 16, after two spaces, the name,
  // the colon, a space and the minus sign. A missing field is noticed at the closing brace, a
  // duplicate at the closing quote of the second name, and a surplus element at its first
  // character, column 66 for the `f` of false.
  const Where cases[] = {
      {"{\n  \"schemaVersion\": 1,\n  \"revision\": -1,\n  \"reminders\": []\n}",
       "invalid value: integer `-1`, expected u64 at line 3 column 16"},
      {R"({"schemaVersion":1})", "missing field `revision` at line 1 column 19"},
      {R"({"schemaVersion":1,"revision":0,"reminders":[],"settings":null})",
       "invalid type: null, expected struct ReminderSettings at line 1 column 62"},
      {"{\"schemaVersion\":1,\"revision\":0,\"reminders\":[]}\n\n  x", "trailing characters at line 3 column 3"},
      {R"({"schemaVersion":1,"revision":0,"reminders":[],"settings":[true, false]})",
       "trailing characters at line 1 column 66"},
      {R"({"schemaVersion":1,"schemaVersion":1})", "duplicate field `schemaVersion` at line 1 column 34"},
      {R"({"schemaVersion":1,"revision":0,"reminders":[],"settings":[]})",
       "invalid length 0, expected struct ReminderSettings with 1 element at line 1 column 60"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  // Compares the whole message, position included, unlike the table of cases above.
  for (const auto& c : cases) EXPECT_EQ(file_message(c.file), c.message) << c.file;
}

// ---- Argument readers --------------------------------------------------------------------------

std::string list_message(const std::string& text) {
  // The text is parsed before the reader sees it, and the parser throws on bad syntax, so the
  // inputs must be well-formed JSON. Only wrong types, lengths and members can be tested this way.
  auto r = read_reminder_list(json::parse(text));
  return r ? "ok" : r.error();
}

std::string settings_message(const std::string& text) {
  auto r = read_reminder_settings(json::parse(text));
  return r ? "ok" : r.error();
}

// These readers work on a parsed value, so their messages carry no line or column. They also word
// a surplus element differently: 19 elements give "invalid length 19, expected fewer elements in
// array", where the file reader says "trailing characters". Too few elements read the same in
// both, including the jump from 11 to 12.
TEST(ArgumentReader, Messages) {
  struct Arg {
    std::string text, message;
  };
  const Arg lists[] = {
      {"[" + kRecord + "]", "ok"},
      {"[]", "ok"},
      {"null", "invalid type: null, expected a sequence"},
      {"{}", "invalid type: map, expected a sequence"},
      {"[" + record_array(18) + "]", "ok"},
      {"[" + record_array(19) + "]", "invalid length 19, expected fewer elements in array"},
      {"[" + record_array(11) + "]", "invalid length 12, expected struct ReminderRecord with 18 elements"},
      {"[" + record_with("history", "") + "]", "missing field `history`"},
      {"[" + record_with("sourceBlockId", "-1") + "]", "invalid value: integer `-1`, expected u32"},
      {"[" + record_with("createdAt", "1.5") + "]", "invalid type: floating point `1.5`, expected i64"},
      // Members are looked at in byte order of their names, whatever order the page wrote.
      {"[" + record_with("title", "null").insert(1, R"("zzz":1,)") + "]", "invalid type: null, expected a string"},
  };
  for (const auto& c : lists) EXPECT_EQ(list_message(c.text), c.message) << c.text;

  // Settings are accepted as an object or as an array of one element. Zero elements and two are
  // both refused, each with its own wording.
  const Arg settings[] = {
      {R"({"dailySummaryEnabled":false})", "ok"},
      {"[true]", "ok"},
      {"[true,false]", "invalid length 2, expected fewer elements in array"},
      {"[]", "invalid length 0, expected struct ReminderSettings with 1 element"},
      {"[1]", "invalid type: integer `1`, expected a boolean"},
      {"{}", "missing field `dailySummaryEnabled`"},
      {"null", "invalid type: null, expected struct ReminderSettings"},
      {"true", "invalid type: boolean `true`, expected struct ReminderSettings"},
  };
  for (const auto& c : settings) EXPECT_EQ(settings_message(c.text), c.message) << c.text;
}

TEST(ArgumentReader, FirstFaultInNameOrder) {
  // "createdAt" sorts before "title": its fault is the one reported, although written last.
  std::string record = record_with("createdAt", R"("x")", record_with("title", "null"));
  // Both faults are in the same record and only one is reported, so the two checks together fix
  // which order each reader follows.
  EXPECT_EQ(list_message("[" + record + "]"), "invalid type: string \"x\", expected i64");
  // The file reads members where they stand: the title comes first there.
  EXPECT_EQ(without_position(file_message(file_with(record))), "invalid type: null, expected a string");
}

// ---- The file form ----------------------------------------------------------------------------

ReminderRecord record(std::string id, std::string title, std::string due_date, std::string status) {
  // Fields not given here keep the defaults of the type, which ExactLayout shows in the file as 0
  // for the two times, null for the optionals and an empty history.
  ReminderRecord r;
  r.id = std::move(id);
  r.title = std::move(title);
  r.due_date = std::move(due_date);
  r.status = std::move(status);
  return r;
}

// The first record sets every field, with values at the edges of their types, and the second
// leaves its optionals empty. A field lost or narrowed on the way through the file then makes the
// comparison fail.
ReminderCollection rich_collection() {
  ReminderCollection c;
  c.revision = 41;
  // The default is true, so only false shows that the setting was really written and read back.
  c.settings.daily_summary_enabled = false;
  ReminderRecord r;
  r.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // Mixes what needs escaping (quotes, a line break, a backslash, a control character) with what
  // must pass unescaped (a slash and letters outside ASCII).
  r.title = "Say \"hi\"\nto Zoë / ü \\ \x01";
  r.description = "tab\there";
  r.due_date = "2024-02-29";
  r.due_time = "23:59";
  r.status = "pending";
  r.source_type = "note";
  r.source_id = "notes/a.md";
  r.source_title = "A";
  // The largest value an unsigned 32-bit number holds. One more is refused by the reader.
  r.source_block_id = 4294967295u;
  r.source_line_text = "line";
  r.source_task_id = "abcd";
  // The smallest 64-bit integer has to be written as a subtraction, because 9223372036854775808 on
  // its own does not fit the signed type.
  r.created_at = -9223372036854775807 - 1;
  r.updated_at = 9223372036854775807;
  // Zero is a real time here and must not be confused with an absent one. The same goes for the -1
  // in `snoozed_until`.
  r.completed_at = 0;
  r.acknowledged_on = "2024-01-01";
  r.snoozed_until = -1;
  // One event without a previous date and one with it, so both forms of the optional are covered
  // inside the nested list.
  r.history = {{"created", 1, std::nullopt}, {"edited", 2, "2024-01-01"}};
  c.reminders = {r, record("second-id", "x", "", "completed")};
  return c;
}

TEST(FileForm, RoundTripGivesTheSameCollectionAndBytes) {
  auto c = rich_collection();
  auto bytes = encode_reminders_file(c);
  ASSERT_TRUE(bytes);
  auto back = json_from_slice_reminder_collection(*bytes);
  ASSERT_TRUE(back) << back.error();
  // Equal collections show that no value was lost. The next check goes further: encoding what was
  // read gives the same bytes, so a file does not change merely by being loaded and saved.
  EXPECT_EQ(*back, c);
  EXPECT_EQ(encode_reminders_file(*back).value(), *bytes);
}

TEST(FileForm, ExactLayout) {
  ReminderCollection c;
  c.revision = 3;
  ReminderRecord r = record("abcdefgh", "Q\"\n\x1fé/", "2024-01-02", "pending");
  r.created_at = 1;
  r.updated_at = -2;
  r.history = {{"created", 5, std::nullopt}};
  c.reminders = {r, record("b", "", "", "")};
  const std::string expected = R"({
  "schemaVersion": 1,
  "revision": 3,
  "reminders": [
    {
      "id": "abcdefgh",
      "title": "Q\"\n\u001fé/",
      "description": "",
      "dueDate": "2024-01-02",
      "dueTime": null,
      "status": "pending",
      "sourceType": null,
      "sourceId": null,
      "sourceTitle": null,
      "sourceBlockId": null,
      "sourceLineText": null,
      "sourceTaskId": null,
      "createdAt": 1,
      "updatedAt": -2,
      "completedAt": null,
      "acknowledgedOn": null,
      "snoozedUntil": null,
      "history": [
        {
          "action": "created",
          "at": 5,
          "previousDate": null
        }
      ]
    },
    {
      "id": "b",
      "title": "",
      "description": "",
      "dueDate": "",
      "dueTime": null,
      "status": "",
      "sourceType": null,
      "sourceId": null,
      "sourceTitle": null,
      "sourceBlockId": null,
      "sourceLineText": null,
      "sourceTaskId": null,
      "createdAt": 0,
      "updatedAt": 0,
      "completedAt": null,
      "acknowledgedOn": null,
      "snoozedUntil": null,
      "history": []
    }
  ],
  "settings": {
    "dailySummaryEnabled": true
  }
})";
  EXPECT_EQ(encode_reminders_file(c).value(), expected);
  // An empty collection still writes all four members, with the settings at their default.
  EXPECT_EQ(encode_reminders_file(ReminderCollection{}).value(),
            "{\n  \"schemaVersion\": 1,\n  \"revision\": 0,\n  \"reminders\": [],\n  \"settings\": {\n"
            "    \"dailySummaryEnabled\": true\n  }\n}");
}

// The file form is written without building the JSON value; it must stay byte for byte what the
// value's dump(2) gives, and refuse what dump(2) refuses.
TEST(FileForm, SameBytesAsTheJsonValueForEveryKindOfText) {
  std::string controls;
  // Collects the 31 control characters from 1 to 31. Zero has a case of its own, which needs an
  // explicit length because a C string would end at it.
  for (char c = 1; c < 0x20; ++c) controls += c;
  // The texts sit on both sides of the UTF-8 limits. F4 8F BF BF is U+10FFFF, the last code point,
  // and is accepted, while F4 90 80 80 is one past it and is refused. Overlong forms, surrogates
  // and sequences cut short are refused too. The last case needs more than 29,000 bytes for one
  // text, with the characters to escape in its middle, so the output has to grow while it is
  // written.
  const struct {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"control characters and escapes", controls + "\"\\/\x7f", true},
      {"NUL inside", std::string("a\0b", 3), true},
      {"two, three and four byte forms", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xB1 \xEF\xBF\xBF \xF4\x8F\xBF\xBF", true},
      {"Arabic with marks", "\xD9\x83\xD9\x8E\xD8\xAA\xD9\x8E\xD8\xA8\xD9\x8E", true},
      {"lone continuation byte", "a\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short at the end", "ok \xE2\x82", false},
      {"lead byte then ASCII", "\xC3(", false},
      {"longer than the room the writer makes ahead", std::string(20000, 'x') + "\n\"\xD9\x83" + std::string(9000, 'y'),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReminderCollection collection = rich_collection();
    // The text is placed in required and optional strings and at two depths of the file, so each
    // of those paths through the writer meets it.
    collection.reminders[1].history = {{c.text, 7, c.text}};
    collection.reminders[0].source_line_text = c.text;
    auto written = encode_reminders_file(collection);
    std::string dumped;
    bool dump_ok = true;
    // The dump reports invalid UTF-8 by throwing, while the encoder answers without a value. The
    // flag brings both to one form so they can be compared.
    try {
      dumped = reminder_collection_json(collection).dump(2);
    } catch (const json::exception&) {
      dump_ok = false;
    }
    EXPECT_EQ(dump_ok, c.valid);
    // Stops the test here on a mismatch, because the value read below exists only when the
    // encoding succeeded.
    ASSERT_EQ(written.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*written, dumped);
      // Matching the dump is not enough if the text cannot be read again, so the escaped form is
      // also decoded and compared with the start, embedded zero included.
      EXPECT_EQ(json_from_slice_reminder_collection(*written).value(), collection);
    }
  }
}

// Texts are copied eight bytes at a time until a byte needs more than copying: each byte value,
// at each place of the first two blocks and in the bytes after them, must still be written as
// dump(2) writes it (or refused with it).
TEST(FileForm, EveryByteAtEveryPlaceOfAText) {
  ReminderCollection collection;
  collection.reminders = {record("abcdefgh", "", "2024-01-02", "pending")};
  for (int byte = 0; byte < 256; ++byte) {
    // Nineteen places cover two blocks of eight, indexes 0 to 7 and 8 to 15, and three bytes left
    // over, 16 to 18. With 256 byte values that makes 4,864 texts.
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text(19, 'x');
      // Among plain letters a byte from 0x80 up is never valid UTF-8, so both writers must refuse
      // it at each place. The values below that are all valid, and some of them need escaping.
      text[at] = static_cast<char>(byte);
      collection.reminders[0].title = text;
      SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << at);
      std::optional<std::string> dumped;
      // A throw leaves the optional empty, which then stands for "refused" in the comparison.
      try {
        dumped = reminder_collection_json(collection).dump(2);
      } catch (const json::exception&) {}
      auto written = encode_reminders_file(collection);
      // An assertion, so that a broken writer stops at the first wrong byte and place, named by
      // the trace, and does not report thousands of them.
      ASSERT_EQ(written.has_value(), dumped.has_value());
      if (dumped) {
        ASSERT_EQ(*written, *dumped);
      }
    }
  }
}

// A large list is handed on in pieces while it is encoded, each the continuation of the one
// before, which together start the text answered; memory lent for the text changes none of it.
TEST(FileForm, PiecesAreTheStartOfTheText) {
  ReminderCollection collection = rich_collection();
  // Has to be a copy, because the next line clears the list that the record lives in.
  const ReminderRecord model = collection.reminders[0];
  collection.reminders.clear();
  for (int i = 0; i < 4000; ++i) {
    ReminderRecord r = model;
    // Counting from 100000 keeps the ids distinct and equally long, from reminder-100000 to
    // reminder-103999.
    r.id = "reminder-" + std::to_string(100000 + i);
    collection.reminders.push_back(r);
  }
  // Encoded without lent memory or a receiver for pieces, this is the text that each case must
  // reproduce.
  const std::string plain = encode_reminders_file(collection).value();
  // Guards the test itself: the list has to be large enough for the encoder to hand on more than
  // one piece. The bound comes to 625 bytes for each of the 4,000 records.
  ASSERT_GT(plain.size(), 2'500'000u);
  struct Case {
    const char* name;
    std::string reuse;
  };
  // The lent strings are filled with "#", so anything left over from them would show in the
  // result. One is far shorter than the text and must grow, and the other is twice as long and
  // must be cut down.
  const Case cases[] = {
      {"no memory lent", {}},
      {"a shorter text's memory", std::string(1000, '#')},
      {"a longer text's memory", std::string(plain.size() * 2, '#')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string handed;
    std::size_t pieces = 0;
    auto written = encode_reminders_file(collection, c.reuse, [&](std::string_view piece) {
      // Appending the pieces in the order they arrive is what proves that each continues the one
      // before, with no gap and no overlap.
      handed += piece;
      ++pieces;
    });
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, plain);
    EXPECT_GE(pieces, 2u);
    // The pieces together need only be a beginning of the text, so the final text is cut to their
    // length before the comparison. Whoever receives them still has to take the rest from the
    // answer.
    EXPECT_EQ(written->substr(0, handed.size()), handed);
  }
  // A text found invalid at the end of the list fails the whole encoding, whatever was handed on.
  collection.reminders.back().description = "\xC3(";
  std::size_t pieces = 0;
  EXPECT_FALSE(encode_reminders_file(collection, {}, [&](std::string_view) { ++pieces; }));
  // At least one piece was out before the fault in the last record was found. A receiver must
  // therefore be ready to throw away what it was given when the encoding fails.
  EXPECT_GE(pieces, 1u);
}

TEST(FileForm, ReadingThenWritingNormalises) {
  // The input is valid but unusual: extra white space, the collection and one record as arrays, no
  // settings, and an unknown member. Dropping the first character of the valid record removes its
  // brace, so that `{"zz": 1,` can take its place.
  std::string file = R"( [1, 2, [)" + record_array(18) + R"(, {"zz": 1,)" + kRecord.substr(1) + R"(]] )";
  auto c = json_from_slice_reminder_collection(file);
  ASSERT_TRUE(c) << c.error();
  auto written = encode_reminders_file(*c).value();
  // Unknown members are not kept, so loading and saving a file removes them.
  EXPECT_EQ(written.find("zz"), std::string::npos);
  EXPECT_NE(written.find("\"sourceBlockId\": null"), std::string::npos);
  EXPECT_EQ(written.front(), '{');
  // Normalising happens once: reading the written text and writing it again changes nothing.
  EXPECT_EQ(encode_reminders_file(json_from_slice_reminder_collection(written).value()).value(), written);
}

TEST(CompactForm, ResultsHaveNoWhiteSpaceAndMembersInOrder) {
  ReminderLoadResult result{ReminderCollection{}, true};
  // The collection sits inside a wrapper next to the flag, with the same members in the same order
  // as in the file but no white space.
  EXPECT_EQ(encode_reminder_load_result(result),
            R"({"collection":{"schemaVersion":1,"revision":0,"reminders":[],"settings":{"dailySummaryEnabled":true}},)"
            R"("recoveredFromBackup":true})");
  auto c = rich_collection();
  // A collection result has no wrapper, so the file reader can read it directly, which checks the
  // compact form against the full set of values.
  EXPECT_EQ(json_from_slice_reminder_collection(encode_reminder_collection_result(c)).value(), c);
}

}  // namespace
}  // namespace tovrin::reminders
