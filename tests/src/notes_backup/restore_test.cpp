// Restoring missing files from a day's backup: only where nothing exists, listed notes through
// their candidate sources, quick notes, settings, reminders and images always.
#include <gtest/gtest.h>

#include "backup_home.h"
#include "notes_backup/restore.h"

namespace tovrin::test {
namespace {

// Joins the argument object as plain text: restore_args("2024-05-01", "[]") gives
// {"name":"2024-05-01","notes":[]}. The day goes between quotes unescaped, so it must hold nothing
// that JSON would escape. The notes go in as raw JSON, which lets a test pass records as objects,
// as arrays or malformed.
std::string restore_args(const std::string& day, const std::string& notes) {
  return R"({"name":")" + day + R"(","notes":)" + notes + "}";
}

TEST(Restore, PutsBackADeletedNoteAndQuickNoteByteForByte) {
  BackupHome home;
  const std::string note = "Work/Ideas/2024-05-01/Plan.md", quick = ".quick-notes/q1.md";
  const std::string note_bytes = "<p>plan \xE2\x9C\x93</p>\r\n\0tail", quick_bytes = "quick\n";
  home.note(note, note_bytes);
  home.note(quick, quick_bytes);
  // These two are in the backup as well but are never removed, so neither may add to the counts:
  // "other" stays 0 although settings.json could be restored.
  home.note("Other.md", "stays");
  home.note("settings.json", "{}");
  home.backup("2024-05-01");

  fs::remove(home.notes() / note);
  fs::remove(home.notes() / quick);
  auto r = home.invoke("restore_missing_from_backup",
                       restore_args("2024-05-01", R"([{"target":")" + note + R"(","sources":[")" + note + R"("]}])"));
  // Only the ordinary note is listed in the request. The quick note comes back unasked and is
  // counted under "notes" as well, hence 2.
  EXPECT_EQ(trimmed(r.out), R"({"notes":2,"other":0})") << r.err;
  EXPECT_EQ(read_file(home.notes() / note), note_bytes);
  EXPECT_EQ(read_file(home.notes() / quick), quick_bytes);
  // The copies keep their times, and no temporary file is left beside them.
  EXPECT_EQ(fs::last_write_time(home.notes() / note), fs::last_write_time(home.backups() / "2024-05-01" / note));
  for (const auto& e : fs::recursive_directory_iterator(home.notes())) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
  }

  // Nothing is missing any more: a second restore copies nothing.
  r = home.invoke("restore_missing_from_backup",
                  restore_args("2024-05-01", R"([[")" + note + R"(",[")" + note + R"("]]])"));
  // The record is an array of target and sources here, where the first request used an object with
  // named fields; both forms are accepted.
  EXPECT_EQ(trimmed(r.out), R"({"notes":0,"other":0})");
}

TEST(Restore, NoteNamesNearTheLengthLimitComeBack) {
  // The temporary copy beside the target must fit the file system's name limit too.
  BackupHome home;
  // The file name is 220 + 3 = 223 bytes. With the 255-byte limit usual on Linux file systems, a
  // temporary name built from the whole of it could add no more than 32 bytes.
  const std::string note = "NB/" + std::string(220, 'n') + ".md";
  home.note(note, "long name");
  home.backup("2024-05-01");
  fs::remove(home.notes() / note);
  auto r = home.invoke("restore_missing_from_backup",
                       restore_args("2024-05-01", R"([{"target":")" + note + R"(","sources":[")" + note + R"("]}])"));
  EXPECT_EQ(trimmed(r.out), R"({"notes":1,"other":0})") << r.err;
  EXPECT_EQ(read_file(home.notes() / note), "long name");
}

TEST(Restore, NeverOverwritesANoteThatExistsOrAppears) {
  BackupHome home;
  const std::string note = "NB/S/2024-05-01/a.md";
  home.note(note, "old");
  home.backup("2024-05-01");

  // Re-created by the user before the restore.
  home.note(note, "re-created by the user", 1);
  auto r = home.invoke("restore_missing_from_backup",
                       restore_args("2024-05-01", R"([{"target":")" + note + R"(","sources":[")" + note + R"("]}])"));
  // A target that is already there is not an error: the command answers normally and leaves the
  // note out of the count.
  EXPECT_EQ(trimmed(r.out), R"({"notes":0,"other":0})");
  EXPECT_EQ(read_file(home.notes() / note), "re-created by the user");

  // A name that the existence check cannot see (a dangling link) is still not replaced when the
  // copy is put into place, and nothing is written through it.
  fs::remove(home.notes() / note);
  // fs::exists follows links, so a link to a file that does not exist looks like a missing note.
  // The restore therefore gets as far as its last step, and opening the target for writing there
  // would create written-through.md.
  fs::create_symlink(home.path() / "written-through.md", home.notes() / note);
  r = home.invoke("restore_missing_from_backup",
                  restore_args("2024-05-01", R"([{"target":")" + note + R"(","sources":[")" + note + R"("]}])"));
  EXPECT_EQ(trimmed(r.out), R"({"notes":0,"other":0})") << r.err;
  EXPECT_TRUE(fs::is_symlink(home.notes() / note));
  EXPECT_FALSE(fs::exists(home.path() / "written-through.md"));
  // The refused placing must also clear up after itself: the link is the only entry left in the
  // folder, with no temporary copy beside it.
  for (const auto& e : fs::directory_iterator(home.notes() / "NB/S/2024-05-01")) {
    EXPECT_EQ(e.path().filename(), "a.md");
  }
}

TEST(Restore, PlaceWithoutReplacingLeavesAFileThatAppearedAfterTheCheck) {
  // The last step of a restore on its own: the target appears between the existence check and
  // the placing (a save by the user); link(2) refuses and the user's file stays.
  BackupHome home;
  const auto source = home.path() / "source.md", target = home.notes() / "t.md";
  write_file(source, "from the backup");
  auto first = notes_backup::restore_file_if_missing(source, home.notes(), "t.md");
  // The answer has two layers: the outer one tells whether the call worked, the inner one whether
  // the file was put into place. The second call below must succeed and still answer false.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(read_file(target), "from the backup");
  write_file(target, "saved by the user");
  auto second = notes_backup::restore_file_if_missing(source, home.notes(), "t.md");
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  EXPECT_EQ(read_file(target), "saved by the user");
}

TEST(Restore, OtherFilesComeBackToTheirFolders) {
  BackupHome home;
  // Moves the documents folder to Docs2, so reminders and images live apart from the notes folder.
  // It has to be written before the first backup, which must already find them there.
  write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs2\"\n");
  const auto docs2 = home.path() / "Docs2" / "Tovrin";
  home.note("a.md", "a");
  home.note("settings.json", "S");
  home.note("library.json", "L");
  BackupHome::put(docs2 / ".reminders" / "reminders.json", "R");
  BackupHome::put(docs2 / ".assets" / "i1.png", "I1");
  home.backup("2024-05-01");
  // An image only a later backup saved comes back from the shared pool too.
  BackupHome::put(docs2 / ".assets" / "i2.png", "I2");
  home.backup("2024-05-02");

  for (auto f : {"a.md", "settings.json", "library.json"}) fs::remove(home.notes() / f);
  // Takes the folders away together with their files, so the restore has to create .reminders and
  // .assets again before it can fill them.
  fs::remove_all(docs2);
  // The five are settings.json, library.json, reminders.json, i1.png and i2.png. The last was not
  // there yet when the requested day was saved.
  auto r = home.invoke("restore_missing_from_backup", restore_args("2024-05-01", "[]"));
  // Unlisted ordinary notes are not restored; backup.json never is.
  EXPECT_EQ(trimmed(r.out), R"({"notes":0,"other":5})") << r.err;
  EXPECT_FALSE(fs::exists(home.notes() / "a.md"));
  EXPECT_FALSE(fs::exists(home.notes() / "backup.json"));
  EXPECT_EQ(read_file(home.notes() / "settings.json"), "S");
  EXPECT_EQ(read_file(home.notes() / "library.json"), "L");
  EXPECT_EQ(read_file(docs2 / ".reminders" / "reminders.json"), "R");
  EXPECT_EQ(read_file(docs2 / ".assets" / "i1.png"), "I1");
  EXPECT_EQ(read_file(docs2 / ".assets" / "i2.png"), "I2");
}

TEST(Restore, SourcesInOrderAndRefusedPathsPassedOver) {
  BackupHome home;
  home.note("NB/good.md", "good");
  home.note("NB/a..b.md", "dots");
  home.backup("2024-05-01");
  // A folder with a note's name inside the backup: as a source it must be passed over like a
  // missing file, not copied and not reported as an error.
  fs::create_directories(home.backups() / "2024-05-01" / "NB" / "folder.md");
  // Empties the notes folder, so that a file found there at the end can only have come from the
  // restore.
  fs::remove_all(home.notes());
  fs::create_directories(home.notes());

  // Each entry: target, sources; the refused ones must leave no trace.
  auto r = home.invoke("restore_missing_from_backup", restore_args("2024-05-01", R"([
    {"target":"Out/first.md","sources":["NB/folder.md","NB/missing.md","NB/good.md"]},
    {"target":"Out/first.md","sources":["NB/good.md"]},
    {"target":"Out/dots.md","sources":["NB//./a..b.md"]},
    {"target":"/abs.md","sources":["NB/good.md"]},
    {"target":"\\abs.md","sources":["NB/good.md"]},
    {"target":"./dot.md","sources":["NB/good.md"]},
    {"target":"x/../up.md","sources":["NB/good.md"]},
    {"target":"c:drive.md","sources":["NB/good.md"]},
    {"target":"text.txt","sources":["NB/good.md"]},
    {"target":"","sources":["NB/good.md"]},
    {"target":"Out/s1.md","sources":["../2024-05-01/NB/good.md","/NB/good.md","NB/good.md:x","NB/good.txt"]},
    {"target":"Out/none.md","sources":[]},
    {"target":"Out/backslash.md","sources":["NB\\good.md"]}
  ])"));
  // The three are first.md, dots.md and backslash.md. For first.md the folder and the missing file
  // are skipped and the third source is used; its second entry finds the target present and adds
  // nothing. "NB//./a..b.md" works because empty and inner "." parts are dropped and ".." is
  // refused only as a whole part. A refused entry does not stop those after it.
  EXPECT_EQ(trimmed(r.out), R"({"notes":3,"other":0})") << r.err;
  EXPECT_EQ(read_file(home.notes() / "Out" / "first.md"), "good");
  EXPECT_EQ(read_file(home.notes() / "Out" / "dots.md"), "dots");
  EXPECT_EQ(read_file(home.notes() / "Out" / "backslash.md"), "good");
  std::vector<std::string> present;
  // Walks the whole home and not just the notes folder, because a target such as x/../up.md or
  // /abs.md could land elsewhere. Paths are taken relative to the notes folder, so a stray file
  // outside it would show up with a leading "..".
  for (const auto& e : fs::recursive_directory_iterator(home.path())) {
    if (e.is_regular_file() && !e.path().string().starts_with(home.backups().string()) &&
        !e.path().filename().string().starts_with(".invoke")) {
      present.push_back(fs::relative(e.path(), home.notes()).string());
    }
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(present.begin(), present.end());
  EXPECT_EQ(present, (std::vector<std::string>{"Out/backslash.md", "Out/dots.md", "Out/first.md"}));
}

TEST(Restore, CheckAnswersPerNote) {
  BackupHome home;
  home.note("NB/a.md", "a");
  home.backup("2024-05-01");
  fs::create_directories(home.backups() / "2024-05-01" / "dir.md");
  auto r = home.invoke(
      "backup_has_note_files",
      R"({"name":"2024-05-01","notes":[["NB/a.md"],["x.md","NB/a.md"],[],["dir.md"],["/NB/a.md"],["NB/A.md"]]})");
  // One answer per inner list, in the order asked. A single usable source is enough, as in the
  // second list. An empty list, a folder named like a note, an absolute path and a name in another
  // letter case all give false.
  EXPECT_EQ(trimmed(r.out), "[true,true,false,false,false,false]") << r.err;
}

TEST(Restore, MissingDaysAndLimits) {
  BackupHome home;
  home.note("NB/a.md", "a");
  home.backup("2024-05-01");
  // A month without its leading zero, a well-formed day that was never saved, and a path that
  // climbs out of the backups folder are all treated alike, as a day that is not there.
  for (auto day : {"2024-1-01", "2024-05-02", "../2024-05-01"}) {
    SCOPED_TRACE(day);
    auto check =
        home.invoke("backup_has_note_files", std::string(R"({"name":")") + day + R"(","notes":[["NB/a.md"],[]]})");
    // The check does not fail for a missing day: it still gives one false per list, the empty one
    // included. The restore for the same day ends with an error.
    EXPECT_EQ(trimmed(check.out), "[false,false]");
    auto restore = home.invoke("restore_missing_from_backup", restore_args(day, "[]"));
    EXPECT_EQ(trimmed(restore.err), "That backup no longer exists.");
  }

  // 20,000 notes are accepted, 20,001 refused.
  auto many = [](std::size_t n, const std::string& item) {
    // Puts a comma before each item except the first: many(2, "[]") gives [[],[]].
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s + "]";
  };
  // This home has no backup at all. A restore of 20,000 therefore passes the limit and fails on
  // the day, while 20,001 must report the limit, which shows that the count is tested before the
  // day is looked up.
  BackupHome fresh;
  auto lines = fresh.script({
      "backup_has_note_files " + restore_args("2024-05-01", many(20000, "[]")),
      "backup_has_note_files " + restore_args("2024-05-01", many(20001, "[]")),
      "restore_missing_from_backup " + restore_args("2024-05-01", many(20000, R"(["a.md",[]])")),
      "restore_missing_from_backup " + restore_args("2024-05-01", many(20001, R"(["a.md",[]])")),
  });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["ok"].size(), 20000u);
  EXPECT_EQ(lines[1]["error"], "Too many notes in one check.");
  EXPECT_EQ(lines[2]["error"], "That backup no longer exists.");
  EXPECT_EQ(lines[3]["error"], "Too many notes in one restore.");
}

TEST(Restore, ArgumentErrorsNameTheRecord) {
  BackupHome home;
  const std::string prefix = "invalid args `notes` for command `restore_missing_from_backup`: ";
  struct Case {
    std::string notes, reason;
  } cases[] = {
      {R"([{"sources":[]}])", "missing field `target`"},
      {R"([{"target":"a.md"}])", "missing field `sources`"},
      {R"([["a.md"]])", "invalid length 1, expected struct NoteRestore with 2 elements"},
      {R"([5])", "invalid type: integer `5`, expected struct NoteRestore"},
      {R"([{"target":1,"sources":[]}])", "invalid type: integer `1`, expected a string"},
      {R"({})", "invalid type: map, expected a sequence"},
  };
  // No backup is made in this home, so a request that got as far as the day would answer "That
  // backup no longer exists." Getting the argument error instead shows that the records are
  // decoded first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notes);
    auto r = home.invoke("restore_missing_from_backup", restore_args("2024-05-01", c.notes));
    EXPECT_EQ(trimmed(r.err), prefix + c.reason);
  }
}

TEST(Restore, AFolderThatCannotBeCreatedEndsTheRestore) {
  BackupHome home;
  write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs2\"\n");
  const auto docs2 = home.path() / "Docs2" / "Tovrin";
  home.note(".quick-notes/q.md", "q");
  BackupHome::put(docs2 / ".assets" / "i.png", "I");
  home.backup("2024-05-01");
  fs::remove(home.notes() / ".quick-notes" / "q.md");
  // Swaps the image folder for a regular file of the same name, so that creating the folder must
  // fail while the quick note can still be restored.
  fs::remove_all(docs2 / ".assets");
  write_file(docs2 / ".assets", "a file in the folder's place");

  auto r = home.invoke("restore_missing_from_backup", restore_args("2024-05-01", "[]"));
  EXPECT_EQ(r.exit_code, 1);
  // The message must name the full path. What follows the colon is left open, since the reason is
  // not what this test is about.
  EXPECT_TRUE(trimmed(r.err).starts_with("Could not create " + (docs2 / ".assets").string() + ": ")) << r.err;
  // The quick note restored before the failure stays.
  EXPECT_EQ(read_file(home.notes() / ".quick-notes" / "q.md"), "q");
}

TEST(RestorePaths, RelativePathRule) {
  const fs::path base = "/base";
  // The base folder is not created by this test, so the expected paths follow from the text alone.
  // Either slash separates parts; a leading slash or ".", a whole ".." part and a colon are
  // refused. The name must end in .md, in any letter case, with something before it: "..md" passes
  // and ".md" does not. A byte that is not UTF-8 is allowed in the name but not in the extension.
  struct Case {
    std::string text;
    std::string joined;  // empty when refused
  } cases[] = {
      {"a.md", "/base/a.md"},
      {"NB/S/a.MD", "/base/NB/S/a.MD"},
      {"NB\\S\\a.md", "/base/NB/S/a.md"},
      {"NB//./a.md", "/base/NB/a.md"},
      {"a..b.md", "/base/a..b.md"},
      {"..md", "/base/..md"},
      {"", ""},
      {"/a.md", ""},
      {"\\a.md", ""},
      {"\\\\server\\share\\a.md", ""},
      {"./a.md", ""},
      {"NB/../a.md", ""},
      {"..", ""},
      {"c:a.md", ""},
      {"a.md:x", ""},
      {"a.txt", ""},
      {"a.md.txt", ""},
      {".md", ""},
      {"a", ""},
      {"NB/\xFF.md", "/base/NB/\xFF.md"},
      {"NB/a.m\xFF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto joined = notes_backup::checked_backup_relative_path(base, c.text);
    // A refusal is turned into an empty string to match the table. An accepted path begins with
    // the base, so the two cannot be confused.
    EXPECT_EQ(joined ? joined->string() : "", c.joined);
  }
}

}  // namespace
}  // namespace tovrin::test
