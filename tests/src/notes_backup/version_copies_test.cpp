// Per-note version copies: names by prefix and UTC date, the newest-first listing, restoring a
// version over its note, and renaming versions to another prefix.
#include <gtest/gtest.h>

#include "backup_home.h"
#include "notes_backup/version_copies.h"
#include "notes_folder/note_paths.h"

namespace tovrin::test {
namespace {

// The refusal text comes from the notes folder's own header, so the tests compare against the very
// constant and not a copy of its wording.
const std::string kGuard = notes_folder::kGuardMessage;
// In milliseconds: 19,723 days of 86,400,000 ms each since 1970-01-01.
constexpr std::int64_t kJan1 = 1704067200000;  // 2024-01-01 00:00 UTC

// Gives the path as a JSON string, quotes and escapes included, so callers must not add quotes of
// their own. The path has to be valid UTF-8, or dump() throws.
std::string q(const fs::path& p) { return nlohmann::json(p.string()).dump(); }

class Versions : public ::testing::Test {
 protected:
  void SetUp() override { home.note("NB/id7.md", "version one"); }
  fs::path note() const { return home.notes() / "NB" / "id7.md"; }
  fs::path dir() const { return home.notes() / ".backups"; }

  // Returns the raw result without checking it, because several tests expect a refusal. The
  // default time is 01:00 UTC on 2024-01-01, so repeated calls fall on one day. The prefix is
  // quoted but not escaped.
  InvokeResult create(const std::string& prefix, std::int64_t ts = kJan1 + 3600000) const {
    return home.invoke("create_backup", R"({"notePath":)" + q(note()) + R"(,"backupDir":)" + q(dir()) +
                                            R"(,"timestamp":)" + std::to_string(ts) + R"(,"prefix":")" + prefix +
                                            R"("})");
  }
  // A failed command is recorded as a test failure here and comes back as a null value, which has
  // size 0 and yields nothing when iterated, so callers can go on without parsing an error text.
  nlohmann::ordered_json list(const std::string& prefix) const {
    auto r = home.invoke("list_backups", R"({"backupDir":)" + q(dir()) + R"(,"noteFilename":")" + prefix + R"("})");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.exit_code == 0 ? r.json() : nlohmann::ordered_json();
  }
  // The listing sorts by modification time, and files written one after another may lie too close
  // together to tell apart. Setting the time explicitly makes their order certain.
  void set_age(const fs::path& file, int seconds) const {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  }

  BackupHome home;
};

TEST_F(Versions, ThreeOnOneDayAreNumberedAndListedNewestFirst) {
  std::vector<std::string> made;
  for (const char* content : {"version one", "version two", "version three"}) {
    // Each round changes the note first, so every copy has its own content and a later version
    // that overwrote an earlier one would be noticed.
    home.note("NB/id7.md", content);
    auto r = create("id7");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    made.push_back(r.json().get<std::string>());
  }
  EXPECT_EQ(made, (std::vector<std::string>{(dir() / "id7-2024-01-01.backup").string(),
                                            (dir() / "id7-2024-01-01.1.backup").string(),
                                            (dir() / "id7-2024-01-01.2.backup").string()}));
  EXPECT_EQ(read_file(made[1]), "version two");

  // Ages that differ from the creation order: the listing follows the times.
  set_age(made[0], 300);
  set_age(made[1], 100);
  set_age(made[2], 200);
  auto listed = list("id7");
  ASSERT_EQ(listed.size(), 3u);
  // Each entry is a pair of path and time. The ages were 300, 100 and 200 seconds, so the order is
  // the second, the third and then the first file made.
  EXPECT_EQ(listed[0][0], made[1]);
  EXPECT_EQ(listed[1][0], made[2]);
  EXPECT_EQ(listed[2][0], made[0]);
  EXPECT_GT(listed[0][1].get<std::uint64_t>(), listed[1][1].get<std::uint64_t>());
  // The time is in milliseconds since 1970: an age of 100 seconds is 100,000 ms before now. The
  // 5,000 ms of tolerance cover the time spent between setting the age and reading the clock.
  EXPECT_NEAR(static_cast<double>(listed[0][1].get<std::uint64_t>()), static_cast<double>(now_ms() - 100000), 5000);

  // A freed first-choice name is taken again.
  fs::remove(made[0]);
  // The .1 and .2 copies are still there, so the number is not counted on from the highest one:
  // the plain name is tried first each time.
  auto again = create("id7");
  EXPECT_EQ(again.json(), made[0]);
}

TEST_F(Versions, DatesPrefixesAndGuards) {
  // Times of zero or below have no date. 86399999 is the last millisecond of 1970-01-01 and
  // 86400000 the first of the next day. An empty prefix falls back to the note's stem, id7. A
  // single dot is allowed, but ".." is refused anywhere in the prefix. All cases share one folder,
  // so one that repeated an earlier prefix and date would get a numbered name; that is why the
  // prefixes vary.
  struct Case {
    std::string prefix;
    std::int64_t ts;
    std::string answer;  // the file name, or the error text
  } cases[] = {
      {"p", 0, "p-unknown-date.backup"},
      {"n", -5, "n-unknown-date.backup"},
      {"p", 1, "p-1970-01-01.backup"},
      {"q", 86399999, "q-1970-01-01.backup"},
      {"p", 86400000, "p-1970-01-02.backup"},
      {"p", 1709208000000, "p-2024-02-29.backup"},  // 2024-02-29 12:00 UTC
      {"", kJan1, "id7-2024-01-01.backup"},
      {".", kJan1, ".-2024-01-01.backup"},
      {"2024-05-01 10-00", kJan1, "2024-05-01 10-00-2024-01-01.backup"},
      {"a/b", kJan1, kGuard},
      {"x:y", kJan1, kGuard},
      {"..", kJan1, kGuard},
      {"a..b", kJan1, kGuard},
      {"a|b", kJan1, kGuard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + " " + std::to_string(c.ts));
    auto r = create(c.prefix, c.ts);
    // The answer column serves both outcomes. A case that succeeds when it should be refused, or
    // the other way round, still fails, because a path never equals the guard text.
    if (r.exit_code == 0) {
      EXPECT_EQ(r.json(), (dir() / c.answer).string());
    } else {
      EXPECT_EQ(trimmed(r.err), c.answer);
    }
  }
  // Far dates keep four or more digits.
  EXPECT_EQ(notes_backup::version_date(253402300799999), "9999-12-31");
  EXPECT_EQ(notes_backup::version_date(253402300800000), "10000-01-01");
}

TEST_F(Versions, EmptyPrefixTakesTheStem) {
  home.note("NB/Meeting.notes.md", "m");
  auto r = home.invoke("create_backup", R"({"notePath":)" + q(home.notes() / "NB" / "Meeting.notes.md") +
                                            R"(,"backupDir":)" + q(dir()) + R"(,"timestamp":1,"prefix":""})");
  // Only the last extension is dropped: Meeting.notes.md gives Meeting.notes. A name without a
  // dot, or whose only dot comes first, is kept whole, as the next two lines show.
  EXPECT_EQ(r.json(), (dir() / "Meeting.notes-1970-01-01.backup").string());
  EXPECT_EQ(notes_backup::file_stem("a"), "a");
  EXPECT_EQ(notes_backup::file_stem(".hidden"), ".hidden");
}

TEST_F(Versions, CreateRefusesPathsOutsideTheNotesFolderAndReportsCopyFailures) {
  const std::string outside = (home.path() / "elsewhere").string();
  auto r = home.invoke("create_backup", R"({"notePath":)" + q(note()) + R"(,"backupDir":")" + outside +
                                            R"(","timestamp":1,"prefix":"p"})");
  EXPECT_EQ(trimmed(r.err), kGuard);
  // The paths are judged before anything is created, so a refused backup folder must not appear on
  // disk.
  EXPECT_FALSE(fs::exists(outside));
  r = home.invoke("create_backup", R"({"notePath":)" + q(home.notes() / "NB" / "id7.txt") + R"(,"backupDir":)" +
                                       q(dir()) + R"(,"timestamp":1,"prefix":"p"})");
  EXPECT_EQ(trimmed(r.err), kGuard);
  // The backup folder was acceptable this time and only the note's extension was wrong, yet the
  // folder must still not have been created.
  EXPECT_FALSE(fs::exists(dir()));

  r = home.invoke("create_backup", R"({"notePath":)" + q(home.notes() / "NB" / "gone.md") + R"(,"backupDir":)" +
                                       q(dir()) + R"(,"timestamp":1,"prefix":"p"})");
  EXPECT_EQ(trimmed(r.err), "Failed to create backup: No such file or directory (os error 2)");

  // A regular file where a parent folder is needed makes creating "file/v" fail, which has its own
  // message, distinct from that of a failed copy.
  write_file(home.notes() / "file", "x");
  r = home.invoke("create_backup", R"({"notePath":)" + q(note()) + R"(,"backupDir":)" + q(home.notes() / "file" / "v") +
                                       R"(,"timestamp":1,"prefix":"p"})");
  EXPECT_TRUE(trimmed(r.err).starts_with("Failed to create backup directory: ")) << r.err;

  r = home.invoke("create_backup",
                  R"({"notePath":)" + q(note()) + R"(,"backupDir":)" + q(dir()) + R"(,"timestamp":1.5,"prefix":"p"})");
  EXPECT_EQ(trimmed(r.err),
            "invalid args `timestamp` for command `create_backup`: invalid type: floating point `1.5`, expected i64");
}

TEST_F(Versions, ListingMatchesByNamePrefixAndSuffix) {
  // Names must begin with the prefix and end in exactly ".backup". So "abc" also finds the abcd
  // file, while .BACKUP, .md and the shorter "ab-2024" are left out. The folder is listed like a
  // file; the dangling link is not.
  for (auto name : {"abc-2024-01-01.backup", "abcd-2024-01-01.backup", "abc-2024-01-02.BACKUP", "ab-2024.backup",
                    "abc-notes.md", ".backup"}) {
    write_file(dir() / name, name);
  }
  fs::create_directories(dir() / "abc-folder.backup");
  fs::create_symlink(dir() / "nowhere", dir() / "abc-dangling.backup");

  // Sorts the names, because these files are written almost together and their order by time is
  // not what this test is about.
  auto names = [](const nlohmann::ordered_json& listed) {
    std::vector<std::string> out;
    for (const auto& e : listed) out.push_back(fs::path(e[0].get<std::string>()).filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(list("abc")),
            (std::vector<std::string>{"abc-2024-01-01.backup", "abc-folder.backup", "abcd-2024-01-01.backup"}));
  EXPECT_EQ(names(list("")), (std::vector<std::string>{".backup", "ab-2024.backup", "abc-2024-01-01.backup",
                                                       "abc-folder.backup", "abcd-2024-01-01.backup"}));
  // Paths are the folder joined with the name.
  EXPECT_EQ(list("abcd")[0][0], (dir() / "abcd-2024-01-01.backup").string());
}

TEST_F(Versions, ListingAndRenamingAMissingOrWrongFolder) {
  const auto missing = home.notes() / "no-such";
  auto r = home.invoke("list_backups", R"({"backupDir":)" + q(missing) + R"(,"noteFilename":"a"})");
  // Before the first version is made there is no folder, so a missing one counts as empty for both
  // commands and is not created by asking. A file in its place, tried below, is an error.
  EXPECT_EQ(trimmed(r.out), "[]");
  r = home.invoke("rename_backups", R"({"backupDir":)" + q(missing) + R"(,"oldPrefix":"a","newPrefix":"b"})");
  EXPECT_EQ(trimmed(r.out), "0");
  EXPECT_FALSE(fs::exists(missing));

  r = home.invoke("list_backups", R"({"backupDir":)" + q(note()) + R"(,"noteFilename":"a"})");
  EXPECT_EQ(trimmed(r.err), "Failed to read backup directory: Not a directory (os error 20)");
  r = home.invoke("rename_backups", R"({"backupDir":)" + q(note()) + R"(,"oldPrefix":"a","newPrefix":"b"})");
  EXPECT_EQ(trimmed(r.err), "Failed to read backup directory: Not a directory (os error 20)");

  r = home.invoke("list_backups", R"({"backupDir":)" + q(home.path()) + R"(,"noteFilename":"a"})");
  EXPECT_EQ(trimmed(r.err), kGuard);
}

TEST_F(Versions, RenameMovesEveryVersionOfThePrefixAndNeverReplacesOne) {
  for (auto name : {"Title-2024-01-01.backup", "Title notes-2024-01-01.backup", "Title-2024-01-02.backup",
                    "Other-2024-01-01.backup", "Title-2024-01-01.md"}) {
    // Each file contains its own original name, so after the renames its content still tells where
    // it came from.
    write_file(dir() / name, name);
  }
  // Already there under the new name: kept, and the old file is left in place.
  write_file(dir() / "id7-2024-01-02.backup", "the existing version");

  auto r = home.invoke("rename_backups", R"({"backupDir":)" + q(dir()) + R"(,"oldPrefix":"Title","newPrefix":"id7"})");
  // Three names begin with "Title" and end in .backup, but one of them would land on the existing
  // id7-2024-01-02.backup and is neither moved nor counted. Only the prefix is exchanged: "Title
  // notes-" becomes "id7 notes-".
  EXPECT_EQ(trimmed(r.out), "2") << r.err;
  EXPECT_EQ(read_file(dir() / "id7-2024-01-01.backup"), "Title-2024-01-01.backup");
  EXPECT_EQ(read_file(dir() / "id7 notes-2024-01-01.backup"), "Title notes-2024-01-01.backup");
  EXPECT_EQ(read_file(dir() / "id7-2024-01-02.backup"), "the existing version");
  EXPECT_EQ(read_file(dir() / "Title-2024-01-02.backup"), "Title-2024-01-02.backup");
  EXPECT_TRUE(fs::exists(dir() / "Other-2024-01-01.backup"));
  EXPECT_TRUE(fs::exists(dir() / "Title-2024-01-01.md"));

  // A new prefix that begins with the old one renames each file once.
  r = home.invoke("rename_backups", R"({"backupDir":)" + q(dir()) + R"(,"oldPrefix":"id7","newPrefix":"id77"})");
  // "id77-2024-01-01.backup" itself begins with "id7". If renamed files were picked up again, it
  // would become "id777-2024-01-01.backup" and the count would exceed 3.
  EXPECT_EQ(trimmed(r.out), "3");
  EXPECT_TRUE(fs::exists(dir() / "id77-2024-01-01.backup"));
  EXPECT_TRUE(fs::exists(dir() / "id77 notes-2024-01-01.backup"));
  EXPECT_TRUE(fs::exists(dir() / "id77-2024-01-02.backup"));

  // The same prefix renames each file onto itself: nothing changes, and each counts.
  r = home.invoke("rename_backups", R"({"backupDir":)" + q(dir()) + R"(,"oldPrefix":"id77","newPrefix":"id77"})");
  EXPECT_EQ(trimmed(r.out), "3");
  EXPECT_EQ(read_file(dir() / "id77-2024-01-01.backup"), "Title-2024-01-01.backup");

  // The first pair has a bad old prefix and the second a bad new one, so each of the two must be
  // checked on its own.
  for (auto bad : {R"("oldPrefix":"a/b","newPrefix":"c")", R"("oldPrefix":"a","newPrefix":"..")"}) {
    r = home.invoke("rename_backups", R"({"backupDir":)" + q(dir()) + "," + bad + "}");
    EXPECT_EQ(trimmed(r.err), kGuard);
  }
}

TEST_F(Versions, RestoreReplacesTheNoteThroughARename) {
  auto made = create("id7");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const fs::path version = made.json().get<std::string>();
  home.note("NB/id7.md", "edited since");
  // A second name for the note's data: a copy written in place would change it too.
  fs::create_hard_link(note(), home.notes() / "NB" / "witness.md");

  auto r = home.invoke("restore_backup", R"({"backupPath":)" + q(version) + R"(,"notePath":)" + q(note()) + "}");
  EXPECT_EQ(trimmed(r.out), "null") << r.err;
  EXPECT_EQ(read_file(note()), "version one");
  // A hard link shares the note's data. It still reads "edited since", so the restored text
  // arrived as a new file that took over the note's name.
  EXPECT_EQ(read_file(home.notes() / "NB" / "witness.md"), "edited since");
  EXPECT_EQ(read_file(version), "version one");

  // A failed restore leaves the note whole and no temporary file behind.
  r = home.invoke("restore_backup",
                  R"({"backupPath":)" + q(dir() / "gone.backup") + R"(,"notePath":)" + q(note()) + "}");
  EXPECT_EQ(trimmed(r.err), "Failed to restore backup: No such file or directory (os error 2)");
  EXPECT_EQ(read_file(note()), "version one");
  // Lists the whole folder, so that a temporary file would be found whatever its name.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(home.notes() / "NB")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"id7.md", "witness.md"}));

  // Only a ".backup" over an ".md".
  for (auto [from, to] : {std::pair{version, home.notes() / "NB" / "x.txt"}, std::pair{note(), note()},
                          std::pair{version, home.path() / "outside.md"}}) {
    r = home.invoke("restore_backup", R"({"backupPath":)" + q(from) + R"(,"notePath":)" + q(to) + "}");
    EXPECT_EQ(trimmed(r.err), kGuard);
  }
}

TEST_F(Versions, RestoreOverANoteNamedNearTheLengthLimit) {
  auto made = create("id7");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // This name is 223 bytes long, so the temporary file that the restore renames into place must
  // not outgrow the file system's limit either. The version was made from id7.md: a restore does
  // not require the version's prefix to match the note.
  const auto long_note = home.notes() / "NB" / (std::string(220, 'n') + ".md");
  write_file(long_note, "edited since");
  auto r = home.invoke("restore_backup", R"({"backupPath":)" + q(made.json().get<std::string>()) + R"(,"notePath":)" +
                                             q(long_note) + "}");
  EXPECT_EQ(trimmed(r.out), "null") << r.err;
  EXPECT_EQ(read_file(long_note), "version one");
}

}  // namespace
}  // namespace tovrin::test
