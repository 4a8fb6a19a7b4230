// Saves one after the other within one process, through one lock: what another writer did to the
// file in between must be seen exactly as a save that reads the file first would see it.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reminders/reminder_json.h"
#include "reminders/reminder_store.h"
#include "support/invoke.h"

namespace tovrin::reminders {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// A record that keeps the validation rules, so a save of it can be refused just for its revision
// or for what a test spoils in it.
ReminderRecord reminder(const std::string& id) {
  ReminderRecord r;
  r.id = id;
  r.title = "Water the plants";
  r.due_date = "2024-02-29";
  r.status = "pending";
  r.created_at = 1'700'000'000'000;
  r.updated_at = r.created_at;
  return r;
}

// The bytes of a well-formed file with the given revision. Its reminder has another ID than the
// one save() writes, so the content differs from the saved one even where the revision is as
// expected.
std::string file_at(std::uint64_t revision) {
  ReminderCollection c;
  c.revision = revision;
  c.reminders = {reminder("reminder-0002")};
  return encode_reminders_file(c).value();
}

// The tests save through the one lock member, which carries last_written from save to save. The
// cases check that what it remembers doesn't hide a change made to the file by someone else.
class RepeatedSaves : public testing::Test {
 public:
  void SetUp() override {
    // The saves run inside the test process, so its own environment has to point at the scratch
    // home. The old value is kept for TearDown, as later tests in this process see the same
    // environment.
    if (const char* old = std::getenv("HOME")) old_home_ = old;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(home.notes());
  }
  void TearDown() override { setenv("HOME", old_home_.c_str(), 1); }

  fs::path main_file() const { return home.notes() / ".reminders" / "reminders.json"; }
  // Record, settings and lock are the same on each call, so the expected revision and the state of
  // the disk decide the outcome.
  std::expected<ReminderCollection, std::string> save(std::uint64_t expected) {
    return save_reminders(lock, expected, {reminder("reminder-0001")}, ReminderSettings{});
  }

  test::ScratchHome home;
  ReminderFileLock lock;
  std::string old_home_;
};

// Each case starts with revision 2 in the main file and revision 1 in the backup copy. The step in
// between changes the disk, then a second save is tried against the case's revision.
TEST_F(RepeatedSaves, WhatHappenedBetweenTwoSavesDecidesTheSecond) {
  const std::string stale = "Reminder data changed elsewhere. Reload before saving.";
  struct Case {
    const char* name;
    std::function<void(RepeatedSaves&)> between;
    std::uint64_t expected;  // the revision the second save is made against
    std::string error;       // empty when it is written
  };
  // In the last case the main file can't be parsed, so the backup's revision 1 counts and a save
  // against 1 goes through. After "replaced by hand" the file is at 4: a save against 2 is stale,
  // one against 4 writes revision 5.
  const Case cases[] = {
      {"nothing", [](RepeatedSaves&) {}, 2, ""},
      {"nothing, but a stale revision", [](RepeatedSaves&) {}, 1, stale},
      {"another process saved",
       [](RepeatedSaves&) {
         // A fresh lock has no memory of earlier saves, as in another process. Its save takes the
         // file to revision 3, which makes the expected 2 stale.
         ReminderFileLock other;
         ASSERT_TRUE(save_reminders(other, 2, {reminder("reminder-0003")}, ReminderSettings{}));
       },
       2, stale},
      {"rewritten in place with the same size and times",
       [](RepeatedSaves& t) {
         struct stat before;
         ASSERT_EQ(::stat(t.main_file().c_str(), &before), 0);
         std::string text = read_file(t.main_file());
         // The 13 characters are the quoted key, the colon, the space and one digit. Swapping one
         // digit for another keeps the file's size.
         text.replace(text.find("\"revision\": 2"), 13, "\"revision\": 7");
         write_file(t.main_file(), text);
         // Its times set back as well: only its bytes tell.
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, t.main_file().c_str(), times, 0), 0);
       },
       2, stale},
      {"replaced by hand", [](RepeatedSaves& t) { write_file(t.main_file(), file_at(4)); }, 2, stale},
      {"replaced by hand, revision as expected", [](RepeatedSaves& t) { write_file(t.main_file(), file_at(4)); }, 4,
       ""},
      {"damaged in place, the backup copy answers",
       [](RepeatedSaves& t) { write_file(t.main_file(), "{\"schemaVersion\": "); }, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(main_file().parent_path());
    // Without this, the lock would still remember the file of the case before, which the line
    // above has removed.
    lock.last_written.reset();
    // The second save leaves the first in the backup copy.
    ASSERT_TRUE(save(0));
    ASSERT_TRUE(save(1));
    c.between(*this);
    // Read after the step in between, so a refused save is compared with what the other writer
    // left, not with this test's own last save.
    const std::string before = read_file(main_file());
    auto second = save(c.expected);
    if (c.error.empty()) {
      ASSERT_TRUE(second) << second.error();
      EXPECT_EQ(second->revision, c.expected + 1);
      EXPECT_EQ(read_file(main_file()), encode_reminders_file(*second).value());
    } else {
      ASSERT_FALSE(second);
      EXPECT_EQ(second.error(), c.error);
      EXPECT_EQ(read_file(main_file()), before);
    }
  }
}

// A list large enough to go to the disk in pieces while it is encoded and checked: written whole,
// or, when the save is refused after pieces went out, not at all, the folder as it was.
TEST_F(RepeatedSaves, LargeListsAreWrittenWholeOrNotAtAll) {
  // The descriptions alone come to 3000 times 400, or 1,200,000 bytes. Counting from 100000 keeps
  // the IDs distinct and equally long.
  std::vector<ReminderRecord> large;
  for (int i = 0; i < 3000; ++i) {
    ReminderRecord r = reminder("reminder-" + std::to_string(100000 + i));
    r.description = std::string(400, 'd');
    large.push_back(r);
  }
  // Names and bytes of everything in the reminder folder, so a leftover temporary file shows up as
  // well as a changed one.
  auto folder = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(main_file().parent_path())) {
      files[e.path().filename()] = read_file(e.path());
    }
    return files;
  };
  ASSERT_TRUE(save(0));
  auto first = save_reminders(lock, 1, large, ReminderSettings{});
  ASSERT_TRUE(first) << first.error();
  const std::string first_bytes = encode_reminders_file(*first).value();
  // Guards the test itself: if the records shrank, the list might no longer be written in pieces,
  // and the cases below would pass without testing that.
  ASSERT_GT(first_bytes.size(), 1'500'000u);
  EXPECT_EQ(read_file(main_file()), first_bytes);

  struct Case {
    const char* name;
    std::function<void(std::vector<ReminderRecord>&)> spoil;
    std::string error;  // the start of the message
  };
  // The first three spoil the last record, so the 2999 before it are fine and the fault turns up
  // late. In the third, \xC3 opens a two-byte sequence that "(" can't finish.
  const Case cases[] = {
      {"a time out of range", [](auto& list) { list.back().due_time = "24:00"; }, "Invalid reminder time"},
      {"an identifier given twice", [](auto& list) { list.back().id = list[0].id; },
       "Invalid or duplicate reminder ID"},
      {"a text that is not UTF-8", [](auto& list) { list.back().description = "\xC3("; },
       "Could not encode reminders: "},
      // Every rule kept, but longer than a load reads.
      {"a file too large to load",
       [](auto& list) {
         for (auto& r : list) {
           // 2000 is still an allowed length, but 3000 of these make 6,000,000 bytes, and the
           // 30,000 history events push the file over the limit.
           r.description = std::string(2000, 'd');
           r.history.assign(10, ReminderEvent{"edited", 1, std::nullopt});
         }
       },
       "Reminder file is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy for each case, so that one case's damage doesn't reach the next.
    auto list = large;
    c.spoil(list);
    const auto before = folder();
    auto refused = save_reminders(lock, 2, std::move(list), ReminderSettings{});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(c.error)) << refused.error();
    const auto after = folder();
    std::vector<std::string> names_before, names_after;
    for (const auto& [name, bytes] : before) names_before.push_back(name);
    for (const auto& [name, bytes] : after) names_after.push_back(name);
    // Names are compared first and stop the test if they differ, so the lookup by name in the next
    // line finds its entry. That line compares with EXPECT_TRUE, which keeps megabytes of file
    // text out of a failure.
    ASSERT_EQ(names_after, names_before);
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
  }
  large.back().title = "Water the plants at last";
  // Still made against revision 2: the refused saves did not move the revision on, and the lock
  // still works after them.
  auto second = save_reminders(lock, 2, large, ReminderSettings{});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read_file(main_file()), encode_reminders_file(*second).value());
  EXPECT_EQ(read_file(main_file().string() + ".bak"), first_bytes);
}

}  // namespace
}  // namespace tovrin::reminders
