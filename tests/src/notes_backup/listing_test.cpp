// Listing the day folders with their summaries, and the backups folder itself.
#include <gtest/gtest.h>

#include "backup_home.h"
#include "notes_backup/backup_listing.h"

namespace tovrin::test {
namespace {

TEST(BackupListing, NoBackupsFolderListsNothingAndCreatesNothing) {
  BackupHome home;
  auto r = home.invoke("list_note_backups");
  EXPECT_EQ(trimmed(r.out), "[]");
  EXPECT_FALSE(fs::exists(home.path() / "data"));
}

// Days without a readable summary are listed at their folder's place by their counted notes and
// savedAt 0: the list stays newest first by folder name.
TEST(BackupListing, NewestFirstWithSummariesOrCountedNotes) {
  BackupHome home;
  const auto b = home.backups();
  write_file(b / "2024-05-01" / "backup.json", R"({"name":"2024-05-01","noteFiles":12,"savedAt":1714550000000})");
  // A summary under another name is listed under that name, at its folder's place.
  write_file(b / "2024-05-03" / "backup.json", R"({"savedAt":5,"comment":{"x":[1,2]},"noteFiles":1,"name":"renamed"})");
  // No summary: the notes are counted (the quick note too; settings, library and summary not).
  write_file(b / "2024-05-02" / "NB" / "a.md", "a");
  write_file(b / "2024-05-02" / "NB" / "S" / "b.MD", "b");
  write_file(b / "2024-05-02" / ".quick-notes" / "q.md", "q");
  write_file(b / "2024-05-02" / ".reminders" / "r.md", "r");
  write_file(b / "2024-05-02" / "settings.json", "{}");
  // A damaged summary counts too.
  write_file(b / "2024-05-04" / "backup.json", R"({"name":"2024-05-04","noteFiles":3.0,"savedAt":1})");
  write_file(b / "2024-05-04" / "x.md", "x");
  // A backup stopped half-way (its mark still there): no backup; its summary, once written, makes it one.
  write_file(b / ".unfinished-2024-05-06", "");
  write_file(b / "2024-05-06" / "NB" / "a.md", "a");
  write_file(b / ".unfinished-2024-05-01", "");
  // Not days.
  fs::create_directories(b / "notes");
  fs::create_directories(b / "assets");
  write_file(b / "2024-05-05", "a file");

  auto r = home.invoke("list_note_backups");
  EXPECT_EQ(trimmed(r.out), R"([{"name":"2024-05-04","noteFiles":1,"savedAt":0},)"
                            R"({"name":"renamed","noteFiles":1,"savedAt":5},)"
                            R"({"name":"2024-05-02","noteFiles":3,"savedAt":0},)"
                            R"({"name":"2024-05-01","noteFiles":12,"savedAt":1714550000000}])");
}

TEST(BackupListing, SummaryForms) {
  struct Case {
    std::string text;
    bool readable;
  } cases[] = {
      {R"({"name":"d","noteFiles":3,"savedAt":4})", true},
      {" \t\r\n{\"name\":\"d\",\"noteFiles\":3,\"savedAt\":4} \n", true},
      {R"({"extra":null,"name":"d","noteFiles":3,"savedAt":4,"extra":[{}]})", true},
      {R"(["d",3,4])", true},
      {R"({"name":"d","noteFiles":18446744073709551615,"savedAt":0})", true},
      {R"({"name":"d","noteFiles":3})", false},
      {R"({"name":"d","noteFiles":3.0,"savedAt":4})", false},
      {R"({"name":"d","noteFiles":3e0,"savedAt":4})", false},
      {R"({"name":"d","noteFiles":"3","savedAt":4})", false},
      {R"({"name":"d","noteFiles":null,"savedAt":4})", false},
      {R"({"name":"d","noteFiles":-1,"savedAt":4})", false},
      {R"({"name":"d","noteFiles":-0,"savedAt":4})", false},
      {R"({"name":"d","noteFiles":18446744073709551616,"savedAt":4})", false},
      {R"({"name":"d","noteFiles":3,"savedAt":4,"name":"e"})", false},
      {R"({"name":5,"noteFiles":3,"savedAt":4})", false},
      {R"({"Name":"d","noteFiles":3,"savedAt":4})", false},
      {R"({"name":"d","noteFiles":3,"savedAt":4}{})", false},
      {R"({"name":"d","noteFiles":3,"savedAt":4} x)", false},
      {"\xEF\xBB\xBF{\"name\":\"d\",\"noteFiles\":3,\"savedAt\":4}", false},
      {"{\"name\":\"\xFF\",\"noteFiles\":3,\"savedAt\":4}", false},
      {R"(["d",3])", false},
      {R"(["d",3,4,5])", false},
      {R"(["d",[3],4])", false},
      {R"("d")", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto info = notes_backup::parse_backup_info(c.text);
    ASSERT_EQ(info.has_value(), c.readable);
    if (info) {
      EXPECT_EQ(info->name, "d");
    }
  }
  auto max = notes_backup::parse_backup_info(R"(["d",18446744073709551615,7])");
  ASSERT_TRUE(max);
  EXPECT_EQ(max->note_files, 18446744073709551615ull);
  EXPECT_EQ(max->saved_at, 7u);
}

TEST(BackupsFolder, LivesUnderTheLocalDataFolderAndOpensThroughTheHost) {
  BackupHome home;
  auto folder = home.invoke("note_backups_folder");
  EXPECT_EQ(trimmed(folder.out), "\"" + home.backups().string() + "\"");

  auto opened = home.invoke("open_note_backups_folder");
  EXPECT_EQ(trimmed(opened.out), "null");
  EXPECT_EQ(trimmed(opened.err), "open " + home.backups().string());
  EXPECT_TRUE(fs::is_directory(home.backups()));

  // Without XDG_DATA_HOME it is ~/.local/share.
  home.env.erase("XDG_DATA_HOME");
  folder = home.invoke("note_backups_folder");
  EXPECT_EQ(trimmed(folder.out), "\"" + (home.data_home() / "Tovrin" / "Backups").string() + "\"");

  // A file in the folder's place cannot become the folder.
  write_file(home.data_home() / "Tovrin", "file");
  auto failed = home.invoke("open_note_backups_folder");
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(trimmed(failed.err).starts_with("Could not create the backups folder: ")) << failed.err;
  EXPECT_FALSE(failed.err.find("open ") == 0);
}

}  // namespace
}  // namespace tovrin::test
