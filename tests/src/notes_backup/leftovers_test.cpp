// The sweep of what killed writes left reaches the application's data folder, where the journal of
// unsaved typing is written, and only that folder itself there.
#include "notes_backup/leftovers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/invoke.h"

namespace tovrin::notes_backup {
namespace {

namespace fs = std::filesystem;

TEST(SweepLeftovers, TakesTheTypingJournalsTemporariesOutOfTheDataFolder) {
  test::ScratchHome home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", home.data_home().c_str(), 1);
  // A process that has ended, as one killed during its write.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string stamp = "." + std::to_string(ended) + "-0-1765700000000000000.save.tmp";
  const fs::path data = home.data_home() / "com.pemro.notes";
  const fs::path journal = data / (".unsaved-typing.json" + stamp);
  const fs::path web_view = data / "WebKit" / (".salt" + stamp);
  const fs::path notes = home.notes() / "NB" / "S" / (".a.md" + stamp);
  for (const auto& path : {journal, web_view, notes}) {
    test::write_file(path, "x");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
  }
  EXPECT_EQ(sweep_leftovers(data), 2u);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_FALSE(fs::exists(notes));
  EXPECT_TRUE(fs::exists(web_view));
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tovrin::notes_backup
