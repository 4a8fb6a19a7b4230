// The daily backup through tovrin-invoke: day folders, hard links to the previous day, the images
// pool, the summary file, retention, and what the walk collects.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "backup_home.h"
#include "notes_backup/daily_backup.h"

namespace tovrin::test {
namespace {

// Runs the backup command on a scratch home and checks both its JSON answer and the files it
// leaves under the backups folder. `make_library` fills the notes folder with these notes, the
// settings files, the reminders and an image, and `BackupHome` dates every file in the past and
// runs the command for a given day. Link counts and inodes tell a hard link from a copy. State
// builds up in the home between backups, so the order of the days matters within a test. The last
// test calls the day name functions directly.
const std::vector<std::string> kNotes = {
    "Work/Ideas/2024-05-01/Plan.md",
    "Work/Ideas/2024-05-01/Notes.md",
    "Home/Lists/2024-05-02/Shop.md",
    ".quick-notes/q1.md",
};

// Holds for one digit: 1 to 9 give valid day names, while 10 would give "2024-05-010".
std::string fmt_day(int d) { return "2024-05-0" + std::to_string(d); }

// Writes eight files, the number the first backup must report as copied. Each note's content names
// its own path, so a mixed-up copy would show.
void make_library(const BackupHome& home) {
  for (const auto& n : kNotes) home.note(n, "content of " + n);
  home.note("settings.json", R"({"theme":"dark"})");
  home.note("library.json", R"({"notebooks":[]})");
  home.note(".reminders/reminders.json", "{\n  \"reminders\": []\n}");
  home.note(".assets/abc.png", "PNG");
}

TEST(DailyBackup, SecondDayLinksEveryUnchangedFileToTheFirst) {
  BackupHome home;
  make_library(home);

  auto first = home.backup("2024-05-01");
  // Four notes, settings, library, the reminders file and one image.
  EXPECT_EQ(first.dump(), R"({"status":"saved","name":"2024-05-01","noteFiles":4,"copied":8,"linked":0})");

  const std::string edited = "Work/Ideas/2024-05-01/Plan.md";
  // An age of 10 seconds against the 1000 used for the first version gives the file a clearly
  // different modification time, so the backup sees a change without the test having to wait.
  home.note(edited, "edited plan", 10);
  // Taken just before and just after the run, so the summary's `savedAt` must lie between the two.
  const auto before = now_ms();
  auto second = home.backup("2024-05-02");
  const auto after = now_ms();
  // Everything but the edited note is linked; the image is already in the pool.
  EXPECT_EQ(second.dump(), R"({"status":"saved","name":"2024-05-02","noteFiles":4,"copied":1,"linked":6})");

  const auto day1 = home.backups() / "2024-05-01", day2 = home.backups() / "2024-05-02";
  for (const auto& rel : {kNotes[1], kNotes[2], kNotes[3], std::string("settings.json"), std::string("library.json"),
                          std::string(".reminders/reminders.json")}) {
    SCOPED_TRACE(rel);
    // Exactly two names share the data, one per day. A third would mean that the backup was linked
    // to the live note, where an edit in place would change the saved copy too.
    EXPECT_EQ(link_count(day2 / rel), 2u);
    EXPECT_EQ(inode(day1 / rel), inode(day2 / rel));
    EXPECT_EQ(read_file(day2 / rel), read_file(home.notes() / rel));
  }
  // The changed note has data of its own, so day 1 still holds the old text.
  EXPECT_EQ(link_count(day2 / edited), 1u);
  EXPECT_EQ(read_file(day2 / edited), "edited plan");
  EXPECT_EQ(read_file(day1 / edited), "content of " + edited);
  // The pool lies beside the day folders and is shared by them, which is why the second day counts
  // the image neither as copied nor as linked.
  EXPECT_EQ(read_file(home.backups() / "assets" / "abc.png"), "PNG");

  // The summary: exactly three keys in order, compact, nothing after the brace.
  const auto summary = read_file(day2 / "backup.json");
  auto parsed = nlohmann::ordered_json::parse(summary);
  // Parsing and dumping again gives the same bytes only if the file is compact and has no trailing
  // newline; `ordered_json` keeps the keys in the order of the file.
  EXPECT_EQ(summary, parsed.dump());
  std::vector<std::string> keys;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "noteFiles", "savedAt"}));
  EXPECT_EQ(parsed["name"], "2024-05-02");
  EXPECT_EQ(parsed["noteFiles"], 4);
  EXPECT_GE(parsed["savedAt"].get<std::uint64_t>(), before);
  EXPECT_LE(parsed["savedAt"].get<std::uint64_t>(), after);
}

TEST(DailyBackup, SameDayAgainKeepsFilesAndAnEditReplacesOnlyTodaysCopy) {
  BackupHome home;
  make_library(home);
  home.backup("2024-05-01");
  home.backup("2024-05-02");
  const auto day1 = home.backups() / "2024-05-01", day2 = home.backups() / "2024-05-02";
  const auto summary_before = read_file(day2 / "backup.json");

  // Files already in today's folder and unchanged count as neither copied nor linked, so both
  // numbers are 0, but the summary is still written with a new time.
  auto again = home.backup("2024-05-02");
  EXPECT_EQ(again.dump(), R"({"status":"saved","name":"2024-05-02","noteFiles":4,"copied":0,"linked":0})");
  // Equality is allowed because both runs can fall within the same millisecond.
  EXPECT_GE(nlohmann::json::parse(read_file(day2 / "backup.json"))["savedAt"],
            nlohmann::json::parse(summary_before)["savedAt"]);

  // Today's copy shares its data with yesterday's; the edit must not reach yesterday.
  const std::string& rel = kNotes[0];
  // The rest of the test proves something only if the two days really share the file, so it stops
  // here if they do not.
  ASSERT_EQ(link_count(day2 / rel), 2u);
  home.note(rel, "changed after the first backup of the day", 5);
  auto third = home.backup("2024-05-02");
  EXPECT_EQ(third["copied"], 1);
  EXPECT_EQ(third["linked"], 0);
  EXPECT_EQ(read_file(day2 / rel), "changed after the first backup of the day");
  EXPECT_EQ(read_file(day1 / rel), "content of " + rel);
  // The count falls from 2 to 1 because today's name was given a new file. Writing into the shared
  // file would have kept the count at 2 and changed yesterday's text.
  EXPECT_EQ(link_count(day1 / rel), 1u);
}

// With today there are nine day folders, and the seven greatest names stay: 2099-01-01, 2024-05-01
// and 2024-04-26 down to 2024-04-22. So 2024-04-20 and 2024-04-21 go.
TEST(DailyBackup, RetentionKeepsTheSevenGreatestDayNames) {
  BackupHome home;
  home.note("a.md", "a");
  // Eight older days, a day from a clock later set back, and entries that are no days.
  for (auto day : {"2024-04-20", "2024-04-21", "2024-04-22", "2024-04-23", "2024-04-24", "2024-04-25", "2024-04-26",
                   "2099-01-01"}) {
    fs::create_directories(home.backups() / day);
  }
  fs::create_directories(home.backups() / "notes");
  fs::create_directories(home.backups() / "2024-4-1");
  // A file and, below, a link that carry day names. Both sort before every real day folder here,
  // so they would be the first to go if the name alone decided.
  write_file(home.backups() / "2024-04-02", "a file");
  fs::create_directories(home.path() / "elsewhere");
  fs::create_directory_symlink(home.path() / "elsewhere", home.backups() / "2024-04-03");

  auto outcome = home.backup("2024-05-01");
  // 2099-01-01 is later than today: never the previous day, so nothing is linked.
  EXPECT_EQ(outcome["linked"], 0);
  // The nearest earlier day, 2024-04-26, is an empty folder, so a.md has nothing to link to and is
  // copied.
  EXPECT_EQ(outcome["copied"], 1);

  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(home.backups())) left.insert(e.path().filename().string());
  // The set includes `.lock`, which the backup leaves in the folder, and has no `assets`, as this
  // library holds no image.
  EXPECT_EQ(left, (std::set<std::string>{".lock", "2099-01-01", "2024-05-01", "2024-04-26", "2024-04-25", "2024-04-24",
                                         "2024-04-23", "2024-04-22", "notes", "2024-4-1", "2024-04-02", "2024-04-03"}));
  EXPECT_TRUE(fs::exists(home.path() / "elsewhere"));
}

TEST(DailyBackup, TodaysBackupIsKeptWhenSevenDaysAreLater) {
  // Seven day folders from a clock that was later set back: today's backup must still be there.
  BackupHome home;
  home.note("a.md", "a");
  for (auto day : {"2099-01-01", "2099-01-02", "2099-01-03", "2099-01-04", "2099-01-05", "2099-01-06", "2099-01-07"}) {
    fs::create_directories(home.backups() / day);
  }
  auto outcome = home.backup("2024-05-01");
  EXPECT_EQ(outcome["status"], "saved");
  EXPECT_EQ(read_file(home.backups() / "2024-05-01" / "a.md"), "a");
  EXPECT_TRUE(fs::exists(home.backups() / "2024-05-01" / "backup.json"));
  // The lowest of the later days, and so the first that would be dropped to make room for today.
  // It stays, as does today's folder, although today has the smallest of the eight names.
  EXPECT_TRUE(fs::exists(home.backups() / "2099-01-01"));
}

TEST(DailyBackup, NineDaysLeaveSevenAndThePoolStays) {
  BackupHome home;
  home.note("a.md", "a");
  home.note(".assets/p.png", "P");
  // Nine consecutive days, each linked to the one before. The first two are removed by the end,
  // which leaves a.md with seven names for the same data, one in each of days 3 to 9.
  for (int d = 1; d <= 9; ++d) {
    auto r = home.backup(fmt_day(d));
    EXPECT_EQ(r["status"], "saved");
  }
  std::vector<std::string> days;
  for (const auto& e : fs::directory_iterator(home.backups())) days.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(days.begin(), days.end());
  EXPECT_EQ(days, (std::vector<std::string>{".lock", "2024-05-03", "2024-05-04", "2024-05-05", "2024-05-06",
                                            "2024-05-07", "2024-05-08", "2024-05-09", "assets"}));
  // Every day after the first linked the unchanged note to the day before.
  EXPECT_EQ(link_count(home.backups() / "2024-05-09" / "a.md"), 7u);
}

// Each case ends before anything is written: the one folder placed in the backups folder
// beforehand must be all that is there afterwards, without even a `.lock`.
TEST(DailyBackup, SkipsAndRefusalsTouchNothing) {
  struct Case {
    const char* label;
    std::vector<std::string> files;  // in the notes folder; none at all removes the folder
    std::string day;
    std::string answer;  // JSON, or the error text
    bool error;
  } cases[] = {
      {"only settings", {"settings.json"}, "2024-05-01", R"({"status":"skipped","reason":"empty"})", false},
      {"notes only below dot folders",
       {".backups/x.md", "NB/.quick-notes/y.md"},
       "2024-05-01",
       R"({"status":"skipped","reason":"empty"})",
       false},
      {"no notes folder", {}, "2024-05-01", R"({"status":"skipped","reason":"missing"})", false},
      {"short month", {"a.md"}, "2024-1-05", "Invalid backup day", true},
      {"slashes", {"a.md"}, "2024/01/05", "Invalid backup day", true},
      {"leading space", {"a.md"}, " 2024-01-0", "Invalid backup day", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BackupHome home;
    for (const auto& f : c.files) home.note(f, "x");
    // `BackupHome` creates the notes folder in its constructor, so the missing case has to remove
    // it again.
    if (c.files.empty()) fs::remove_all(home.notes());
    fs::create_directories(home.backups() / "2024-04-01");
    auto r = home.invoke("backup_notes_now", R"({"today":")" + c.day + R"("})");
    // A refusal is plain text on the error stream with exit code 1, while a skipped backup is a
    // normal JSON answer on the output stream.
    if (c.error) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(trimmed(r.err), c.answer);
    } else {
      EXPECT_EQ(trimmed(r.out), c.answer);
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home.backups())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"2024-04-01"});
    EXPECT_FALSE(fs::exists(home.backups() / "2024-04-01" / "backup.json"));
  }
}

TEST(DailyBackup, DayNamesAreCheckedByShapeOnly) {
  BackupHome home;
  home.note("a.md", "a");
  // Month 13 and day 45 pass because digits and dashes are checked, not the calendar.
  auto r = home.backup("2024-13-45");
  EXPECT_EQ(r["status"], "saved");
  EXPECT_TRUE(fs::exists(home.backups() / "2024-13-45" / "a.md"));

  auto missing = home.invoke("backup_notes_now", "{}");
  EXPECT_EQ(trimmed(missing.err),
            "invalid args `today` for command `backup_notes_now`: command backup_notes_now missing required key today");
}

TEST(DailyBackup, CollectsNotesSettingsAndQuickNotesOnly) {
  BackupHome home;
  // Four of these count as notes; the two JSON files are collected but not counted. The extension
  // matches in either case ("Ideas.MD"), and dots within a name do no harm ("a..b.md").
  const std::vector<std::string> collected = {
      "Ideas.MD", "Deep/er/still/Ideas.md", ".quick-notes/q.md", "settings.json", "library.json", "a..b.md",
  };
  // Settings files count at the top level with the exact name, so "NB/settings.json" and
  // "Settings.json" are left out. Dot files and dot folders are passed over, apart from the
  // top-level quick notes folder, and even there a dot file is not taken.
  const std::vector<std::string> passed_over = {
      "x.md.txt",      ".hidden.md",     "NB/settings.json",   "Settings.json",
      ".backups/v.md", ".assets/i.md",   ".reminders/r.md",    "NB/.quick-notes/q.md",
      "NB/.hidden.md", "notes.markdown", ".quick-notes/.h.md",
  };
  for (const auto& f : collected) home.note(f, f);
  for (const auto& f : passed_over) home.note(f, f);
  // Links are never followed, neither to folders nor to files.
  fs::create_directories(home.path() / "outside");
  write_file(home.path() / "outside" / "o.md", "outside");
  fs::create_directory_symlink(home.path() / "outside", home.notes() / "Linked");
  fs::create_symlink(home.path() / "outside" / "o.md", home.notes() / "link.md");
  ::mkfifo((home.notes() / "pipe.md").c_str(), 0600);

  // The two links and the pipe also end up in the notes folder, and none may raise the counts.
  // Opening the pipe for reading would block, since nothing writes to it.
  auto r = home.backup("2024-05-01");
  EXPECT_EQ(r["noteFiles"], 4);
  // The six collected files, and ".assets/i.md", which goes to the images pool.
  EXPECT_EQ(r["copied"], 7);
  EXPECT_TRUE(fs::exists(home.backups() / "assets" / "i.md"));

  std::set<std::string> found;
  const auto day = home.backups() / "2024-05-01";
  for (auto it = fs::recursive_directory_iterator(day); it != fs::recursive_directory_iterator(); ++it) {
    // Paths are taken relative to the day folder, so the set can be compared with the paths used
    // in the notes folder.
    if (it->is_regular_file()) found.insert(fs::relative(it->path(), day).string());
  }
  std::set<std::string> expected(collected.begin(), collected.end());
  // The summary is written by the backup itself and has no source in the notes folder.
  expected.insert("backup.json");
  EXPECT_EQ(found, expected);
}

TEST(DailyBackup, ImagesArePooledByNameAndRemindersComeFromTheDocumentsFolder) {
  BackupHome home;
  // The Documents known folder is elsewhere: reminders and images live there.
  write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs2\"\n");
  const auto docs2 = home.path() / "Docs2" / "Tovrin";
  home.note("a.md", "a");
  BackupHome::put(docs2 / ".assets" / "one.png", "first");
  BackupHome::put(docs2 / ".reminders" / "reminders.json", "[]");
  // A decoy: with Documents moved, the reminders must come from there, so the backup has to hold
  // "[]" and not this text.
  home.note(".reminders/reminders.json", "not this one");

  auto r = home.backup("2024-05-01");
  // One note, one image and the reminders file.
  EXPECT_EQ(r["copied"], 3);
  EXPECT_EQ(read_file(home.backups() / "2024-05-01" / ".reminders" / "reminders.json"), "[]");

  // A name already in the pool is that image: not compared, not copied again.
  BackupHome::put(docs2 / ".assets" / "one.png", "different bytes");
  BackupHome::put(docs2 / ".assets" / "two.png", "second");
  r = home.backup("2024-05-01");
  // Counts two.png alone. The note and the reminders are unchanged, and one.png is already a name
  // in the pool, so its new bytes are ignored.
  EXPECT_EQ(r["copied"], 1);
  EXPECT_EQ(read_file(home.backups() / "assets" / "one.png"), "first");
  EXPECT_EQ(read_file(home.backups() / "assets" / "two.png"), "second");
}

TEST(DailyBackup, NoRemindersFileMeansNoRemindersFolder) {
  BackupHome home;
  home.note("a.md", "a");
  auto r = home.backup("2024-05-01");
  EXPECT_EQ(r["copied"], 1);
  // The absence of a reminders file is no error, and no empty folder is made for it.
  EXPECT_FALSE(fs::exists(home.backups() / "2024-05-01" / ".reminders"));
}

TEST(DailyBackup, AFileThatCannotBeReplacedEndsTheBackupWithoutSummary) {
  BackupHome home;
  home.note("a.md", "a");
  home.note("b.md", "b");
  // A folder where today's copy of a note belongs cannot be removed as a file.
  write_file(home.backups() / "2024-05-01" / "a.md" / "inside", "x");
  // Goes through `invoke` because `backup` expects exit code 0, while this run must fail.
  auto r = home.invoke("backup_notes_now", R"({"today":"2024-05-01"})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(trimmed(r.err), "Could not replace " + (home.backups() / "2024-05-01" / "a.md").string() +
                                ": Is a directory (os error 21)");
  // The missing summary marks the day as unfinished, so it must not appear when a copy fails part
  // of the way.
  EXPECT_FALSE(fs::exists(home.backups() / "2024-05-01" / "backup.json"));
}

// Refreshing a day that already holds a backup keeps its summary until the new one is written, so a
// refresh that fails half-way leaves a day that is still listed with its time and still restores.
TEST(DailyBackup, ARefreshThatFailsLeavesTheDayRestorable) {
  BackupHome home;
  home.note("NB/a.md", "first a");
  home.note("NB/b.md", "b");
  home.backup("2024-05-01");
  const auto listed = nlohmann::json::parse(home.invoke("list_note_backups").out);
  // A real time is needed here: the later comparison of the two lists would prove little if both
  // held 0.
  ASSERT_GT(listed[0]["savedAt"].get<std::uint64_t>(), 0u);

  home.note("NB/a.md", "second a", 10);
  home.note("NB/c.md", "c");
  // Puts a folder where the new note c.md has to go, which makes the refresh fail after the day
  // already has a complete backup and a summary.
  write_file(home.backups() / "2024-05-01" / "NB" / "c.md" / "inside", "x");
  EXPECT_EQ(home.invoke("backup_notes_now", R"({"today":"2024-05-01"})").exit_code, 1);

  // The whole list must be equal, including `savedAt`, so the failed run may not touch the old
  // summary.
  EXPECT_EQ(nlohmann::json::parse(home.invoke("list_note_backups").out), listed);
  // Restoring fills in missing notes, so the live note has to be gone first.
  fs::remove(home.notes() / "NB" / "a.md");
  EXPECT_EQ(trimmed(home.invoke("backup_has_note_files", R"({"name":"2024-05-01","notes":[["NB/a.md"]]})").out),
            "[true]");
  auto restored = home.invoke("restore_missing_from_backup",
                              R"({"name":"2024-05-01","notes":[{"target":"NB/a.md","sources":["NB/a.md"]}]})");
  EXPECT_EQ(trimmed(restored.out), R"({"notes":1,"other":0})") << restored.err;
  // Whichever copy the failed refresh reached first, the note comes back whole.
  const auto back = read_file(home.notes() / "NB" / "a.md");
  // The test fixes no order for the files, so a.md may or may not have been refreshed before c.md
  // failed. Either full text is accepted, a partial one is not.
  EXPECT_TRUE(back == "first a" || back == "second a") << back;
}

TEST(DailyBackupNames, DayNameAndPreviousDay) {
  using notes_backup::is_backup_day_name;
  for (auto ok : {"2024-05-01", "0000-00-00", "2024-13-45"}) EXPECT_TRUE(is_backup_day_name(ok)) << ok;
  // Covers single-digit parts, other separators, a space at either end, a letter in the last
  // place, the empty name and full-width digits, which are not ASCII digits.
  for (auto bad : {"2024-5-01", "2024-05-1", "2024/05/01", " 2024-05-01", "2024-05-01 ", "2024-05-0a", "", "2024_05-01",
                   "２０24-05-01"}) {
    EXPECT_FALSE(is_backup_day_name(bad)) << bad;
  }
  using notes_backup::previous_backup_day;
  const std::vector<std::string> days = {"2099-01-01", "2024-05-02", "2024-05-01"};
  // The result is the greatest day strictly before the given one: 2099-01-01 is later and
  // 2024-05-02 is the day itself, which leaves 2024-05-01. With nothing earlier, as in the last
  // check, there is no previous day.
  EXPECT_EQ(previous_backup_day(days, "2024-05-02"), "2024-05-01");
  EXPECT_EQ(previous_backup_day(days, "2024-05-03"), "2024-05-02");
  EXPECT_EQ(previous_backup_day(days, "2024-05-01"), std::nullopt);
}

}  // namespace
}  // namespace tovrin::test
