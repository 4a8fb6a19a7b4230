// The whole command table: every built command is found by its name, and only by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "support/invoke.h"

namespace tovrin {
namespace {

// commands.def as the page reads it: each command's input and its keys with their types.
struct DeclaredKey {
  std::string_view key;
  std::string_view type;
};
struct DeclaredCommand {
  std::string_view name;
  std::string_view input;
  std::vector<DeclaredKey> keys;
};

#define TOVRIN_ARG(key, type) DeclaredKey{#key, #type},
#define TOVRIN_OPTIONAL(key, type) DeclaredKey{#key, #type},
#define TOVRIN_COMMAND(name, mode, join_failure, function, input, arguments, result) \
  DeclaredCommand{#name, #input, {arguments}},
const std::vector<DeclaredCommand> kDeclared = {
#include "app/commands.def"
};
#undef TOVRIN_COMMAND
#undef TOVRIN_OPTIONAL
#undef TOVRIN_ARG

// The JSON kind of a declared type: "" where any value is declared.
std::string kind_of(std::string_view type) {
  if (type.ends_with("[]")) return "array";
  if (type == "string" || type.starts_with('"')) return "string";
  if (type == "number" || type == "boolean") return std::string(type);
  if (type == "unknown") return "";
  return "object";
}

TEST(CommandTable, EveryBuiltCommandIsFoundByItsExactName) {
  std::set<std::string_view> names;
  for (const auto& entry : app::command_table()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_TRUE(names.insert(entry.name).second) << "named twice";
    EXPECT_EQ(app::find_command(entry.name), entry.fn ? &entry : nullptr);
    if (entry.mode != Mode::Pool) {
      EXPECT_TRUE(entry.join_failure.empty()) << "only pool work has a join failure";
    }
    std::string upper(entry.name);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& near : {upper, std::string(entry.name) + " ", std::string(entry.name.substr(1))}) {
      EXPECT_EQ(app::find_command(near), nullptr) << near;
    }
  }
  EXPECT_EQ(app::find_command(""), nullptr);
}

// The keys the table lists are the ones each command reads: a bytes payload in place of the
// arguments makes the command name the first key it reads, and empty arguments the first
// required one. (Commands listing no keys are not run here: several open windows or the network.)
TEST(CommandTable, ListedArgumentKeysAreTheOnesTheCommandReads) {
  test::ScratchHome home;
  auto body = home.path() / "body.bin";
  test::write_file(body, "bytes");
  std::size_t checked = 0;
  for (const auto& entry : app::command_table()) {
    if (!entry.fn || entry.arg_keys.empty()) continue;
    const std::string name(entry.name);
    SCOPED_TRACE(name);
    std::istringstream words{std::string(entry.arg_keys)};
    std::vector<std::string> keys;
    for (std::string key; words >> key;) keys.push_back(key);
    ASSERT_FALSE(keys.empty());
    std::string first = keys.front();
    if (first.ends_with('?')) first.pop_back();
    auto r = home.run({name, "--body-file", body.string(), "--header", "x-file-name:a.one"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(test::trimmed(r.err).starts_with("invalid args `" + first + "` for command `" + name + "`: ")) << r.err;
    auto required = std::find_if(keys.begin(), keys.end(), [](const std::string& k) { return !k.ends_with('?'); });
    if (required == keys.end()) continue;
    r = home.invoke(name, "{}");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(test::trimmed(r.err), "invalid args `" + *required + "` for command `" + name + "`: command " + name +
                                        " missing required key " + *required);
    ++checked;
  }
  EXPECT_GT(checked, 20u);
}

// The page types each key as commands.def declares it, so the core must refuse any other kind of
// value under that key. Each key in turn gets every wrong kind, after a right one for the keys read
// before it, so the command fails at that key before it does anything.
TEST(CommandTable, DeclaredArgumentTypesAreTheKindsTheCommandReads) {
  const std::vector<std::pair<std::string, std::string>> samples = {
      {"string", "\"x\""}, {"number", "1"}, {"boolean", "true"}, {"array", "[]"}, {"object", "{}"}};
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  for (const auto& command : kDeclared) {
    if (command.input == "Bytes" || !app::find_command(command.name)) continue;
    std::string before;
    for (const auto& [key, type] : command.keys) {
      const std::string kind = kind_of(type);
      if (kind.empty()) break;
      for (const auto& [wrong, value] : samples) {
        if (wrong == kind) continue;
        const std::string name(command.name), quoted = "\"" + std::string(key) + "\": ";
        lines.push_back(name + " {" + before + quoted + value + "}");
        expected.push_back("invalid args `" + std::string(key) + "` for command `" + name + "`: ");
      }
      const auto right = std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.first == kind; });
      before += "\"" + std::string(key) + "\": " + right->second + ", ";
    }
  }
  ASSERT_EQ(kDeclared.size(), app::command_table().size());
  test::ScratchHome home;
  const auto answers = home.script(lines);
  ASSERT_EQ(answers.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_TRUE(answers[i].contains("error")) << answers[i].dump();
    EXPECT_TRUE(answers[i]["error"].get<std::string>().starts_with(expected[i])) << answers[i].dump();
  }
  EXPECT_GT(lines.size(), 150u);
}

// save_reminders' records as the page types them (Reminder and ReminderSettings in commandTypes.ts):
// each field of a reminder, of an event in its history and of the settings, given a value of
// another JSON kind, is refused at its key before anything is written; the record as typed is kept.
TEST(CommandTable, SaveRemindersRefusesRecordsOfOtherKinds) {
  using json = nlohmann::ordered_json;
  const json event = {{"action", "created"}, {"at", 1}, {"previousDate", nullptr}};
  const json reminder = {{"id", "reminder-1"},      {"title", "Call"},
                         {"description", ""},       {"dueDate", "2026-05-10"},
                         {"dueTime", "09:30"},      {"status", "pending"},
                         {"sourceType", "note"},    {"sourceId", "n1"},
                         {"sourceTitle", "Plan"},   {"sourceBlockId", 3},
                         {"sourceLineText", "x"},   {"sourceTaskId", "task01"},
                         {"createdAt", 1},          {"updatedAt", 1},
                         {"completedAt", nullptr},  {"acknowledgedOn", nullptr},
                         {"snoozedUntil", nullptr}, {"history", json::array({event})}};
  const json settings = {{"dailySummaryEnabled", true}};
  // The JSON kind each field takes besides null.
  const std::map<std::string, std::string> kinds = {{"id", "string"},
                                                    {"title", "string"},
                                                    {"description", "string"},
                                                    {"dueDate", "string"},
                                                    {"dueTime", "string"},
                                                    {"status", "string"},
                                                    {"sourceType", "string"},
                                                    {"sourceId", "string"},
                                                    {"sourceTitle", "string"},
                                                    {"sourceBlockId", "number"},
                                                    {"sourceLineText", "string"},
                                                    {"sourceTaskId", "string"},
                                                    {"createdAt", "number"},
                                                    {"updatedAt", "number"},
                                                    {"completedAt", "number"},
                                                    {"acknowledgedOn", "string"},
                                                    {"snoozedUntil", "number"},
                                                    {"history", "array"},
                                                    {"action", "string"},
                                                    {"at", "number"},
                                                    {"previousDate", "string"},
                                                    {"dailySummaryEnabled", "boolean"}};
  const std::vector<std::pair<std::string, json>> samples = {
      {"string", "x"}, {"number", 1}, {"boolean", true}, {"array", json::array()}, {"object", json::object()}};
  // After the first save, at its revision: a call taken in spite of a wrong kind would write.
  auto call = [](const json& reminders, const json& with_settings, int revision = 1) {
    return "save_reminders " +
           json{{"expectedRevision", revision}, {"reminders", reminders}, {"settings", with_settings}}.dump();
  };
  std::vector<std::string> lines = {call(json::array({reminder}), settings, 0)};
  std::vector<std::string> refused_at = {""};
  auto wrong_kinds = [&](const json& record, const std::string& key, auto&& place) {
    for (const auto& [kind, value] : samples) {
      if (kind == kinds.at(key)) continue;
      json changed = record;
      changed[key] = value;
      place(changed);
    }
  };
  for (const auto& [key, _] : reminder.items()) {
    wrong_kinds(reminder, key, [&](const json& changed) {
      lines.push_back(call(json::array({changed}), settings));
      refused_at.push_back("reminders");
    });
  }
  for (const auto& [key, _] : event.items()) {
    wrong_kinds(event, key, [&](const json& changed) {
      json with_event = reminder;
      with_event["history"] = json::array({changed});
      lines.push_back(call(json::array({with_event}), settings));
      refused_at.push_back("reminders");
    });
  }
  wrong_kinds(settings, "dailySummaryEnabled", [&](const json& changed) {
    lines.push_back(call(json::array({reminder}), changed));
    refused_at.push_back("settings");
  });
  for (const auto& [kind, value] : samples) {
    if (kind == "object") continue;
    lines.push_back(call(json::array({value}), settings));
    refused_at.push_back("reminders");
  }
  test::ScratchHome home;
  const auto answers = home.script(lines);
  ASSERT_EQ(answers.size(), lines.size());
  ASSERT_FALSE(answers[0].contains("error")) << answers[0].dump();
  EXPECT_EQ(answers[0]["ok"]["revision"], 1);
  EXPECT_EQ(answers[0]["ok"]["reminders"][0]["id"], "reminder-1");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_TRUE(answers[i].contains("error")) << answers[i].dump();
    EXPECT_TRUE(answers[i]["error"].get<std::string>().starts_with("invalid args `" + refused_at[i] +
                                                                   "` for command `save_reminders`: "))
        << answers[i].dump();
  }
  // Nothing refused was written: the file holds the first save alone.
  const auto reloaded = home.script({"load_reminders {}"});
  ASSERT_EQ(reloaded.size(), 1u);
  EXPECT_EQ(reloaded[0]["ok"]["collection"]["revision"], 1);
  EXPECT_GT(lines.size(), 80u);
}

// Arguments that are no JSON object name no key, so they are refused at the first key the command
// reads, also where every key may be left out (there they were once taken for "no arguments", and
// `own_ai_key_set "x"` removed the key).
TEST(CommandTable, ArgumentsThatAreNoObjectAreInvalid) {
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  for (const auto& command : kDeclared) {
    if (command.input == "Bytes" || command.keys.empty() || !app::find_command(command.name)) continue;
    const std::string name(command.name), key(command.keys.front().key);
    for (const char* value : {"[]", "\"x\"", "1", "null"}) {
      lines.push_back(name + " " + value);
      expected.push_back("invalid args `" + key + "` for command `" + name + "`: the arguments are not a JSON object");
    }
  }
  test::ScratchHome home;
  const auto answers = home.script(lines);
  ASSERT_EQ(answers.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(answers[i], nlohmann::ordered_json({{"error", expected[i]}}));
  }
  EXPECT_GT(lines.size(), 150u);
}

// A command that reads no key refuses them too, rather than running as if called with none.
TEST(CommandTable, ArgumentsThatAreNoObjectAreInvalidForKeylessCommandsToo) {
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  for (const char* name : {"data_folder", "list_note_backups", "get_system_specs", "read_settings_file",
                           "note_backups_folder", "own_ai_key_get", "spellcheck_languages"}) {
    for (const char* value : {"[]", "\"x\"", "1", "null"}) {
      lines.push_back(std::string(name) + " " + value);
      expected.push_back("invalid args for command `" + std::string(name) + "`: the arguments are not a JSON object");
    }
    // An object of keys it does not read calls it (its answer is its own).
    lines.push_back(std::string(name) + " {\"unread\": 1}");
    expected.emplace_back();
  }
  test::ScratchHome home;
  const auto answers = home.script(lines);
  ASSERT_EQ(answers.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    if (expected[i].empty()) EXPECT_FALSE(answers[i].dump().contains("invalid args")) << answers[i].dump();
    else EXPECT_EQ(answers[i], nlohmann::ordered_json({{"error", expected[i]}}));
  }
}

}  // namespace
}  // namespace tovrin
