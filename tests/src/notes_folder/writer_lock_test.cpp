// The one writer of a notes folder when the folder at its path changes under the running window:
// a folder made again is locked before anyone else can, one renamed back is still ours, and one
// another writer locked first stops this window for good.
#include "notes_folder/writer_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/invoke.h"

namespace tovrin::notes_folder {
namespace {

namespace fs = std::filesystem;

// Whether some open file description holds the folder's lock: flock refuses a second one from
// this process as it would another process's.
bool locked(const fs::path& folder) {
  auto lock = take_writer_lock(folder / kWriterLockName);
  return !lock && lock.error() == EWOULDBLOCK;
}

TEST(WriterLock, FollowsTheFolderAtItsPath) {
  struct Case {
    const char* what;
    // Done to the folder `notes` (its first lock held) beside `away`, with `others` holding locks
    // another process would; `check` runs between steps as commands would.
    std::vector<
        std::function<void(const fs::path& notes, const fs::path& away, std::vector<platform::UniqueFd>& others)>>
        steps;
    bool admitted;
  };
  auto rename_away = [](const fs::path& notes, const fs::path& away, auto&) { fs::rename(notes, away); };
  auto make_again = [](const fs::path& notes, const fs::path&, auto&) { fs::create_directory(notes); };
  auto remove_it = [](const fs::path& notes, const fs::path&, auto&) { fs::remove_all(notes); };
  auto rename_back = [](const fs::path& notes, const fs::path& away, auto&) { fs::rename(away, notes); };
  auto taken_by_another = [](const fs::path& notes, const fs::path&, std::vector<platform::UniqueFd>& others) {
    fs::create_directories(notes);
    others.push_back(std::move(*take_writer_lock(notes / kWriterLockName)));
  };
  const std::vector<Case> cases = {
      {"left alone", {}, true},
      {"renamed, nothing at the path", {rename_away}, true},
      {"renamed, made again", {rename_away, make_again}, true},
      {"removed, made again", {remove_it, make_again}, true},
      {"removed twice, made again each time", {remove_it, make_again, remove_it, make_again}, true},
      {"renamed, made again, renamed back", {rename_away, make_again, remove_it, rename_back}, true},
      {"renamed and back", {rename_away, rename_back}, true},
      {"renamed, taken by another", {rename_away, taken_by_another}, false},
      {"removed, taken by another", {remove_it, taken_by_another}, false},
      {"taken by another, then renamed back", {rename_away, taken_by_another, remove_it, rename_back}, false},
  };
  for (const auto& c : cases) {
    test::ScratchHome home;
    const fs::path notes = home.notes(), away = home.documents() / "Tovrin (old)";
    fs::create_directories(notes);
    auto first = take_writer_lock(notes / kWriterLockName);
    ASSERT_TRUE(first) << c.what;
    std::vector<platform::UniqueFd> others;
    WriterLock writer;
    writer.follow(notes);
    std::expected<void, std::string> admitted;
    for (const auto& step : c.steps) {
      step(notes, away, others);
      admitted = writer.check();
    }
    admitted = writer.check();
    ASSERT_EQ(admitted.has_value(), c.admitted) << c.what;
    EXPECT_EQ(writer.lost(), !c.admitted) << c.what;
    if (!c.admitted) {
      EXPECT_EQ(admitted.error(), kAnotherWriter) << c.what;
      continue;
    }
    // Whatever stands at the path now is held by this process: no later start can take it.
    if (fs::exists(notes)) {
      EXPECT_TRUE(locked(notes)) << c.what;
    }
  }
}

}  // namespace
}  // namespace tovrin::notes_folder
