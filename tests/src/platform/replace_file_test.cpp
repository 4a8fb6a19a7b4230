// Replacing a file whole and renaming without replacing: what stands at the target afterwards,
// what a failure leaves, and that no temporary survives either.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "support/invoke.h"

namespace tovrin::platform {
namespace {
namespace fs = std::filesystem;
using Step = ReplaceFailure::Step;

// Lists one folder without its subfolders. Names starting with a dot are included, so a hidden
// temporary left behind would show, and sorting makes the result comparable, as the iterator gives
// no fixed order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, ReplacesWithoutWritingThroughALink) {
  test::ScratchHome home;
  const auto target = home.path() / "a.json";
  test::write_file(target, "old");
  // A hard link shares the old file: replacing the target must leave it as it was.
  ASSERT_EQ(::link(target.c_str(), (home.path() / "shared").c_str()), 0);
  // The target must become a new file that takes over the name. Writing into the old one would
  // also change "shared", which is the same file under a second name.
  ASSERT_TRUE(replace_file(target, "new content"));
  EXPECT_EQ(test::read_file(target), "new content");
  EXPECT_EQ(test::read_file(home.path() / "shared"), "old");
  EXPECT_EQ(names_in(home.path()), (std::vector<std::string>{"a.json", "shared"}));
}

TEST(ReplaceFile, FailuresNameTheirStepAndLeaveNoTemporary) {
  test::ScratchHome home;
  test::write_file(home.path() / "kept", "kept");
  // The inner folder gives the refused target some content, so the test can see that it was left
  // alone.
  fs::create_directories(home.path() / "folder" / "inner");
  ::symlink("nowhere", (home.path() / "dangling").c_str());
  struct Case {
    fs::path target;
    ReplaceOptions options;
    Step step;
    int error;
  };
  // Without a parent folder the temporary cannot be created, so the first case fails at Create.
  // The others get as far as the commit. The dangling link counts as existing although its own
  // target does not, so keep_existing must look at the name and not follow it.
  const Case cases[] = {
      {home.path() / "none" / "a", {}, Step::Create, ENOENT},
      {home.path() / "folder", {}, Step::Commit, EISDIR},
      {home.path() / "kept", {.keep_existing = true}, Step::Commit, EEXIST},
      {home.path() / "dangling", {.keep_existing = true}, Step::Commit, EEXIST},
  };
  for (const auto& c : cases) {
    auto r = replace_file(c.target, "new", c.options);
    ASSERT_FALSE(r) << c.target;
    EXPECT_EQ(r.error().step, c.step) << c.target;
    EXPECT_EQ(r.error().error, c.error) << c.target;
  }
  EXPECT_EQ(test::read_file(home.path() / "kept"), "kept");
  EXPECT_TRUE(fs::is_directory(home.path() / "folder" / "inner"));
  EXPECT_EQ(fs::read_symlink(home.path() / "dangling"), "nowhere");
  // Three failed commits have each had a temporary by now, and none of their names may remain.
  EXPECT_EQ(names_in(home.path()), (std::vector<std::string>{"dangling", "folder", "kept"}));
}

TEST(FileReplacement, NamesItsTemporaryAndRemovesItUncommitted) {
  test::ScratchHome home;
  const auto target = home.path() / "backup.json";
  struct Case {
    ReplaceOptions options;
    std::string prefix, suffix;
    mode_t mode;  // with the umask cleared
  };
  // The first case builds the name from the target and the purpose, with a mode of its own. The
  // second gives a whole pattern, whose X's are replaced, and expects 0600 with no mode set.
  const Case cases[] = {
      {{.purpose = "summary", .mode = 0640}, ".backup.json.", ".summary.tmp", 0640},
      {{.unique_pattern = ".tovrin-update-XXXXXX"}, ".tovrin-update-", "", 0600},
  };
  // The umask would take bits away from the requested mode: under 077, 0640 would become 0600. It
  // belongs to the whole process, so it is put back at the end.
  const mode_t umask_before = ::umask(0);
  for (const auto& c : cases) {
    {
      // The file lives only in this inner block and is never committed, so its destructor has to
      // do the removal checked after the block.
      auto file = FileReplacement::begin(target, c.options);
      ASSERT_TRUE(file);
      const std::string name = file->temporary().filename();
      EXPECT_TRUE(name.starts_with(c.prefix) && name.ends_with(c.suffix)) << name;
      // A rename cannot cross file systems, so the temporary must lie in the target's own folder.
      EXPECT_EQ(file->temporary().parent_path(), home.path());
      struct stat st {};
      ASSERT_EQ(::fstat(file->fd(), &st), 0);
      // The mask drops the file type bits: a regular file with 0640 has st_mode 0100640.
      EXPECT_EQ(st.st_mode & 07777, c.mode) << name;
      ASSERT_TRUE(file->write("half"));
      // The target's name must not appear before a commit, even after a write.
      EXPECT_EQ(names_in(home.path()), std::vector<std::string>{name});
    }
    EXPECT_TRUE(names_in(home.path()).empty()) << "an uncommitted temporary is removed";
  }
  ::umask(umask_before);
}

TEST(RenameNoReplace, MovesOnlyToAFreeName) {
  test::ScratchHome home;
  const auto& dir = home.path();
  test::write_file(dir / "a", "a");
  test::write_file(dir / "b", "b");
  fs::create_directories(dir / "folder" / "inner");
  struct Case {
    fs::path from, to;
    int error;  // 0: moved
  };
  // The cases share one folder and their order counts: "a" must survive the refused move onto "b"
  // to be moved to "c" next.
  const Case cases[] = {
      {dir / "a", dir / "b", EEXIST},
      {dir / "a", dir / "c", 0},
      {dir / "folder", dir / "moved", 0},
      {dir / "missing", dir / "d", ENOENT},
  };
  for (const auto& c : cases) {
    auto r = rename_no_replace(c.from, c.to);
    EXPECT_EQ(r ? 0 : r.error(), c.error) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(test::read_file(dir / "b"), "b");
  EXPECT_EQ(test::read_file(dir / "c"), "a");
  EXPECT_TRUE(fs::is_directory(dir / "moved" / "inner"));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"b", "c", "moved"}));
}

}  // namespace
}  // namespace tovrin::platform
