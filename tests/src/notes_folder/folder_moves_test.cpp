/*
 * Checks, on real folders in a fresh temporary directory, what NotesFolderMoves answers once the
 * folder it watches has been renamed. The fixture makes the directory and removes it again; the
 * table test rebuilds the folders for its rows, starts a watch, makes the row's renames and then
 * asks twice for the new place. The watch has to start before the renames, because the rows
 * describe changes made under a running watch.
 */
#include "notes_folder/folder_moves.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tovrin::notes_folder {
namespace {

namespace fs = std::filesystem;

class FolderMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "folder_moves.XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    documents = base / "Documents";
    root = documents / "Tovrin";
    fs::create_directories(root);
    fs::create_directories(base / "elsewhere");
  }
  void TearDown() override { fs::remove_all(base); }
  fs::path base, documents, root;
};

// Each row: the renames made after the watch starts (from, to, relative to the test folder) and
// where the notes are then known to be.
TEST_F(FolderMovesTest, KnowsWhereTheRootWasRenamedWithinItsFolder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> renames;
    std::optional<std::string> moved_to;
  };
  // In the last row the root goes to A, New takes over its path and is then renamed to B. B is
  // expected: the answer follows whichever folder last stood at the path.
  const Case cases[] = {
      {"nothing happened", {}, std::nullopt},
      {"renamed beside itself", {{"Documents/Tovrin", "Documents/Tovrin old"}}, "Documents/Tovrin old"},
      {"moved out of Documents", {{"Documents/Tovrin", "elsewhere/Tovrin"}}, std::nullopt},
      {"another folder renamed", {{"Documents/Other", "Documents/Other 2"}}, std::nullopt},
      {"renamed and back", {{"Documents/Tovrin", "Documents/T2"}, {"Documents/T2", "Documents/Tovrin"}}, std::nullopt},
      {"renamed, recreated, renamed again",
       {{"Documents/Tovrin", "Documents/A"},
        {"Documents/New", "Documents/Tovrin"},
        {"Documents/Tovrin", "Documents/B"}},
       "Documents/B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier rows leave renamed folders behind, so the tree is built anew. Other and New must
    // exist as well, since fs::rename throws on a missing source.
    fs::remove_all(documents);
    fs::remove_all(base / "elsewhere");
    fs::create_directories(root);
    fs::create_directories(documents / "Other");
    fs::create_directories(documents / "New");
    fs::create_directories(base / "elsewhere");
    NotesFolderMoves moves;
    moves.watch(root);
    for (const auto& [from, to] : c.renames) fs::rename(base / from, base / to);
    const auto expected = c.moved_to ? std::optional(base / *c.moved_to) : std::nullopt;
    EXPECT_EQ(moves.moved_to(), expected);
    // A second look without new changes says the same.
    EXPECT_EQ(moves.moved_to(), expected);
  }
}

TEST_F(FolderMovesTest, AFolderThatCannotBeWatchedLeavesTheMoveUnknown) {
  NotesFolderMoves moves;
  moves.watch(base / "missing" / "Tovrin");
  EXPECT_EQ(moves.moved_to(), std::nullopt);
}

}  // namespace
}  // namespace tovrin::notes_folder
