// The path guards against a real notes folder in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "notes_folder/note_paths.h"
#include "support/invoke.h"

namespace tovrin::notes_folder {
namespace {
namespace fs = std::filesystem;

// Gives the tests a notes folder with one notebook, and beside it a folder with a real file, so
// that links leading out have an existing target.
class NotesFolderGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "Notebook");
    fs::create_directories(home.path() / "Elsewhere");
    test::write_file(home.path() / "Elsewhere" / "a.md", "outside");
  }
  fs::path root() const { return home.notes(); }
  // Joins as text, so the tail brings its own slash. With the path operator, a tail such as
  // "/Out/a.md" would count as absolute and replace the root.
  std::string at(const std::string& tail) const { return root().string() + tail; }

  test::ScratchHome home;
};

TEST_F(NotesFolderGuard, AcceptsAndRefusesByComponents) {
  const std::string r = root().string();
  const std::string docs = home.documents().string();
  // allow_root matters for the root itself, with or without a trailing slash. The candidate with a
  // NUL is built with an explicit length of 6, as the text would otherwise end after "/a".
  struct Case {
    std::string candidate;
    bool allow_root;
    bool accepted;
  } cases[] = {
      {r + "/Notebook/a.md", false, true},
      {r + "//Notebook///a.md", false, true},
      {r + "/./a.md", false, true},
      {r + "/new/deeper/a.md", false, true},
      {r + "/", true, true},
      {r, true, true},
      {r + "/", false, false},
      {r, false, false},
      {"", false, false},
      {r + std::string("/a\0.md", 6), false, false},
      // Case differences name another folder on a case-sensitive file system.
      {docs + "/TOVRIN/a.md", false, false},
      {docs + "/tovrin/a.md", false, false},
      {docs + "/TovrinX/a.md", false, false},
      {docs + "/a.md", false, false},
      {r + "/../Tovrin/a.md", false, false},
      {r + "/a.md:extra", false, false},
      {"Tovrin/a.md", false, false},
      {"./a.md", false, false},
  };
  for (const auto& c : cases) {
    auto result = checked_notes_path(root(), c.candidate, c.allow_root);
    EXPECT_EQ(result.has_value(), c.accepted) << c.candidate;
    if (result) {
      // Compares the native text because path equality goes by components: "//Notebook///a.md"
      // would equal "/Notebook/a.md" and hide a rewritten path.
      EXPECT_EQ(result->native(), c.candidate) << "the accepted path keeps the text as given";
    } else {
      EXPECT_EQ(result.error(), kGuardMessage);
    }
  }
}

// The missing files below Out don't exist, so there the answer has to come from the part of the
// path that does: Out resolves to Elsewhere, and whatever would be created below it lies outside.
// Inside is a link too, but its target is in the notes folder, so it passes.
TEST_F(NotesFolderGuard, RefusesLinksThatLeaveTheFolder) {
  fs::create_directory_symlink(home.path() / "Elsewhere", root() / "Out");
  fs::create_directory_symlink(root() / "Notebook", root() / "Inside");
  fs::create_symlink(home.path() / "Elsewhere" / "a.md", root() / "file-out.md");
  EXPECT_FALSE(checked_notes_path(root(), at("/Out/a.md"), false));
  EXPECT_FALSE(checked_notes_path(root(), at("/Out/missing.md"), false));
  EXPECT_FALSE(checked_notes_path(root(), at("/Out/new/folder/missing.md"), false));
  EXPECT_FALSE(checked_notes_path(root(), at("/file-out.md"), false));
  EXPECT_TRUE(checked_notes_path(root(), at("/Inside/a.md"), false));
}

// Here the root handed in is itself a link. Both sides have to be resolved before they are
// compared, or a resolved candidate would seem to lie outside the unresolved root.
TEST_F(NotesFolderGuard, ALinkedNotesFolderIsComparedByItsTarget) {
  auto linked = home.path() / "LinkedRoot";
  fs::create_directory_symlink(root(), linked);
  EXPECT_TRUE(checked_notes_path(linked, linked.string() + "/Notebook/a.md", false));
}

TEST(NotesPathGuard, AMissingNotesFolderLeavesTheTextChecksAlone) {
  test::ScratchHome home;
  fs::create_directories(home.path() / "Elsewhere");
  // Nothing on disk can lead out of a folder that does not exist yet.
  EXPECT_TRUE(checked_notes_path(home.notes(), home.notes().string() + "/x/a.md", false));
  // The ".." is refused by the text alone, even though there is no notes folder to resolve.
  EXPECT_FALSE(checked_notes_path(home.notes(), home.notes().string() + "/../a.md", false));
}

TEST(NotesPathGuard, Extensions) {
  // The extension is what follows the last dot of the last component, in lower case. A leading dot
  // starts a name rather than an extension, a dot in a folder name doesn't count, and a trailing
  // slash is ignored.
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {
      {"/n/a.MD", "md"}, {"/n/a.md.txt", "txt"},    {"/n/a.", ""},    {"/n/a", ""},
      {"/n/.md", ""},    {"/n/a.Backup", "backup"}, {"/n/x.y/a", ""}, {"/n/a.md/", "md"},
  };
  for (const auto& c : cases) EXPECT_EQ(lower_extension(c.path), c.extension) << c.path;
}

TEST(NotesPathGuard, NameParts) {
  // An empty part, a trailing dot or space and "con" are all let through unchanged. A refusal
  // shows up as the text "<refused>" in the comparison.
  for (const std::string& ok : std::vector<std::string>{"2024-05-01 10-00", "", "con", "name.", "name ", "Ünïcode"}) {
    EXPECT_EQ(checked_name_part(ok).value_or("<refused>"), ok);
  }
  // Covers double dots, separators, reserved characters and control characters, among them DEL and
  // U+0085, which takes two bytes in UTF-8.
  for (const std::string& bad :
       std::vector<std::string>{"a..b", "..", "a/b", "a:b", "a|b", "a\tb", "a\u0085b", "a\x7f", "a\"b", "a*b", "a<b",
                                "a>b", "a?b", "a\\b", std::string("a\0b", 3)}) {
    auto r = checked_name_part(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), kGuardMessage);
  }
}

TEST_F(NotesFolderGuard, RenamePaths) {
  auto ok = checked_rename_path(root(), "Notebook/2024-05-01/a.md");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->native(), at("/Notebook/2024-05-01/a.md"));
  // A trailing slash on the root must not end up doubled in the joined path.
  EXPECT_EQ(checked_rename_path(root().string() + "/", "Notebook")->native(), at("/Notebook"));

  // Faults in the relative path's text give kRenameMessage, and a component starting with a dot is
  // refused at either depth. A path with good text that leaves through a link gives kGuardMessage
  // instead, as checked below.
  for (const char* bad : {"", "Notebook\\a.md", "/a.md", "a//b.md", "Notebook/", ".hidden/a.md", "Notebook/.assets",
                          "Notebook/a:b.md", "a/../b", "Notebook/a..b.md"}) {
    auto r = checked_rename_path(root(), bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), kRenameMessage) << bad;
  }
  fs::create_directory_symlink(home.path() / "Elsewhere", root() / "Out");
  auto through_link = checked_rename_path(root(), "Out/a.md");
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error(), kGuardMessage);
}

TEST(NoteFileGuard, ChecksTheNotesFolderAndExtensions) {
  test::ScratchHome home;
  fs::create_directories(home.notes());
  // checked_note_file takes no root argument, so HOME has to point at the scratch home before the
  // first call.
  setenv("HOME", home.path().c_str(), 1);
  const std::string r = home.notes().string();
  EXPECT_TRUE(checked_note_file(r + "/a.MD", {"md"}));
  EXPECT_TRUE(checked_note_file(r + "/a.backup", {"md", "backup"}));
  // a.backup passed above only because its extension was listed; with just "md" allowed it is
  // refused. The notes folder itself is refused as well.
  for (const std::string& bad : {r + "/a.backup", r + "/a.md.txt", r + "/a.", r + "/a", r + "/.md", r + "/a.txt", r,
                                 home.documents().string() + "/a.md"}) {
    auto result = checked_note_file(bad, {"md"});
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error(), kGuardMessage);
  }
}

}  // namespace
}  // namespace tovrin::notes_folder
