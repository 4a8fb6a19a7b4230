#include "shell/dialog_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tovrin::shell {
namespace {

namespace fs = std::filesystem;

class DialogStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "dialog_start.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "Documents");
    fs::create_directories(root / "exports");
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

// The dialog is named after the application unless the page names it, and a save dialog offered a
// bare file name opens in the last folder saved to, else Documents: never the working folder.
TEST_F(DialogStartTest, OpensWhereTheUserLastSavedElseInDocuments) {
  const auto documents = root / "Documents";
  const auto exports = root / "exports";
  const auto gone = root / "gone";
  struct Case {
    const char* what;
    bool save;
    std::optional<std::string> title;
    std::optional<std::string> offered;
    std::optional<fs::path> last;
    DialogStart expected;
  };
  const Case cases[] = {
      {"a name, never saved", true, std::nullopt, "Trip.md", std::nullopt, {"Tovrin", documents, "Trip.md", {}}},
      {"a name after a save", true, "", "Trip.md", exports, {"Tovrin", exports, "Trip.md", {}}},
      {"the last folder is gone", true, std::nullopt, "Trip.md", gone, {"Tovrin", documents, "Trip.md", {}}},
      {"nothing offered", true, "Export", std::nullopt, exports, {"Export", exports, {}, {}}},
      {"a whole path wins", true, std::nullopt, (gone / "a.md").string(), exports, {"Tovrin", gone, "a.md", {}}},
      {"a folder offered", false, std::nullopt, exports.string(), std::nullopt, {"Tovrin", exports, {}, {}}},
      {"a file to open",
       false,
       "Open",
       (exports / "a.md").string(),
       documents,
       {"Open", exports, {}, exports / "a.md"}},
      {"an open dialog keeps its own folder", false, std::nullopt, std::nullopt, exports, {"Tovrin", {}, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DialogStart start = dialog_start(c.save, c.title, c.offered, c.last, documents);
    EXPECT_EQ(start.title, c.expected.title);
    EXPECT_EQ(start.folder, c.expected.folder);
    EXPECT_EQ(start.name, c.expected.name);
    EXPECT_EQ(start.file, c.expected.file);
  }
  // Without a Documents folder the dialog is left to choose rather than given a missing one.
  EXPECT_EQ(dialog_start(true, std::nullopt, "a.md", std::nullopt, root / "none").folder, std::nullopt);
}

}  // namespace
}  // namespace tovrin::shell
