// Whole-file replacement: only the target remains, with the new content, and failures leave the
// old file in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "note_library/atomic_save.h"
#include "support/invoke.h"

namespace tovrin::note_library {
namespace {
namespace fs = std::filesystem;

// Directory iteration has no set order, so the names are sorted to be comparable. Subfolders are
// included.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicSave, CreatesReplacesAndEmpties) {
  test::ScratchHome home;
  auto target = home.path() / "a.md";
  struct Step {
    // Each step replaces the file of the step before it. Going from 300,000 bytes to none shows
    // that no tail of the old content survives.
    std::string content;
  } steps[] = {{"first"}, {std::string(300'000, 'x')}, {""}};
  for (const auto& step : steps) {
    ASSERT_TRUE(write_file_atomically(target, step.content));
    EXPECT_EQ(test::read_file(target), step.content);
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"a.md"}) << "no sibling is left behind";
  }
}

TEST(AtomicSave, FailuresLeaveTheTargetUnchanged) {
  test::ScratchHome home;
  // The parent folder does not exist, and the save must fail without creating it.
  auto missing_folder = home.path() / "none" / "a.md";
  auto r = write_file_atomically(missing_folder, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to create temporary note file: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(home.path() / "none"));

  // A folder in the target's place cannot be replaced by a file.
  fs::create_directories(home.path() / "b.md" / "inner");
  r = write_file_atomically(home.path() / "b.md", "x");
  ASSERT_FALSE(r);
  // Here the failure comes at the last step, after the new content was prepared, so the loop below
  // also checks that no temporary file stays behind.
  EXPECT_TRUE(r.error().starts_with("Failed to commit note file: ")) << r.error();
  EXPECT_TRUE(fs::is_directory(home.path() / "b.md" / "inner"));
  for (const auto& name : names_in(home.path())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

TEST(AtomicSave, RefusesTargetsWithoutAFileName) {
  test::ScratchHome home;
  // The file name parts of these are "..", empty and empty: a path ending in a separator has no
  // file name, and neither has the root.
  for (const auto& target : {home.path() / "x" / "..", home.path() / "", fs::path("/")}) {
    auto r = write_file_atomically(target, "x");
    ASSERT_FALSE(r) << target;
    EXPECT_EQ(r.error(), "Invalid note filename");
  }
}

}  // namespace
}  // namespace tovrin::note_library
