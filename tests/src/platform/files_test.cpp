// The file primitives every reader goes through: what they refuse, and that nothing they are
// handed can make them wait or read without end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files.h"
#include "support/invoke.h"

namespace tovrin::platform {
namespace {
namespace fs = std::filesystem;
using Kind = ReadFailure::Kind;

TEST(ReadBounded, AnswersEachKindOfFile) {
  test::ScratchHome home;
  const fs::path& dir = home.path();
  test::write_file(dir / "ten", "0123456789");
  test::write_file(dir / "empty", "");
  test::write_file(dir / "eleven", "0123456789A");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "ten", dir / "link");

  struct Case {
    fs::path path;
    std::optional<std::string> text;  // nullopt: a failure of `kind`
    Kind kind = Kind::System;
    int error = 0;
  };
  const Case cases[] = {
      {dir / "ten", "0123456789"},
      {dir / "empty", ""},
      {dir / "link", "0123456789"},
      {dir / "eleven", std::nullopt, Kind::TooLarge},
      {dir / "pipe", std::nullopt, Kind::NotRegular},
      {"/dev/zero", std::nullopt, Kind::NotRegular},
      {dir / "folder", std::nullopt, Kind::System, EISDIR},
      {dir / "missing", std::nullopt, Kind::System, ENOENT},
  };
  for (const auto& c : cases) {
    auto read = read_bounded(c.path, 10);
    if (c.text) {
      ASSERT_TRUE(read) << c.path << ": " << read.error().reason();
      EXPECT_EQ(*read, *c.text) << c.path;
    } else {
      ASSERT_FALSE(read) << c.path;
      EXPECT_EQ(read.error().kind, c.kind) << c.path;
      EXPECT_EQ(read.error().error, c.error) << c.path;
      EXPECT_FALSE(read.error().reason().empty());
    }
  }
}

// Kernel-generated files tell no length: read to their end, and still held to the cap.
TEST(ReadBounded, FilesOfUnknownLengthAreReadToTheEndWithinTheCap) {
  auto whole = read_bounded("/proc/self/mountinfo", 64u << 20);
  ASSERT_TRUE(whole) << whole.error().reason();
  EXPECT_GT(whole->size(), 0u);
  EXPECT_EQ(whole->back(), '\n');
  auto capped = read_bounded("/proc/self/mountinfo", whole->size() - 1);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, Kind::TooLarge);
}

// A writer appending all the time cannot keep a read going: each read ends with what the file
// held when it was opened, or more, as a prefix of what was written.
TEST(ReadBounded, EndsWhileAFileGrowsMeanwhile) {
  test::ScratchHome home;
  const fs::path file = home.path() / "growing";
  test::write_file(file, std::string(1 << 20, 'a'));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const std::string chunk(1 << 16, 'b');
    for (int i = 0; i < 1024 && !stop; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())).flush();
  });
  std::size_t last = 0;
  for (int i = 0; i < 20; ++i) {
    auto read = read_bounded(file, 1u << 30);
    if (!read) {
      ADD_FAILURE() << read.error().reason();
      break;
    }
    EXPECT_GE(read->size(), std::max<std::size_t>(last, 1 << 20));
    EXPECT_EQ(read->find_first_not_of('a'), read->size() > (1 << 20) ? std::size_t{1 << 20} : std::string::npos);
    EXPECT_EQ(read->find_first_not_of('b', 1 << 20), std::string::npos);
    last = read->size();
  }
  stop = true;
  writer.join();
}

// A file read piece by piece: each range holds what the file holds there, cut at its end.
TEST(ReadRange, GivesThePieceAskedForCutAtTheEnd) {
  test::ScratchHome home;
  const fs::path& dir = home.path();
  test::write_file(dir / "ten", "0123456789");
  fs::create_directory(dir / "folder");
  struct Case {
    fs::path path;
    std::uint64_t offset;
    std::size_t length;
    std::optional<std::string> text;  // nullopt: a failure of `kind`
    Kind kind = Kind::System;
  };
  const Case cases[] = {
      {dir / "ten", 0, 4, "0123"},
      {dir / "ten", 4, 4, "4567"},
      {dir / "ten", 8, 4, "89"},
      {dir / "ten", 10, 4, ""},
      {dir / "ten", 1u << 30, 4, ""},
      {dir / "ten", 3, 0, ""},
      {"/dev/zero", 0, 4, std::nullopt, Kind::NotRegular},
      {dir / "folder", 0, 4, std::nullopt, Kind::System},
      {dir / "missing", 0, 4, std::nullopt, Kind::System},
  };
  for (const auto& c : cases) {
    auto read = read_range(c.path, c.offset, c.length);
    if (c.text) {
      ASSERT_TRUE(read) << c.path << ": " << read.error().reason();
      EXPECT_EQ(*read, *c.text) << c.path << " at " << c.offset;
    } else {
      ASSERT_FALSE(read) << c.path;
      EXPECT_EQ(read.error().kind, c.kind) << c.path;
    }
  }
}

TEST(IsInside, ComparesWholeComponentsExactly) {
  struct Case {
    const char* inner;
    const char* outer;
    bool inside;
  };
  const Case cases[] = {
      {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true}, {"/a/b/", "/a/b", true},   {"/a/./b//c", "/a/b/", true},
      {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},    {"/A/b/c", "/a/b", false}, {"/x/a/b", "/a/b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_inside(c.inner, c.outer), c.inside) << c.inner << " in " << c.outer;
}

TEST(OpenBeneath, StaysInsideTheFolder) {
  test::ScratchHome home;
  const fs::path root = home.path() / "root";
  fs::create_directories(root / "sub");
  test::write_file(root / "sub" / "note.md", "inside");
  test::write_file(home.path() / "outside.md", "outside");
  fs::create_symlink("note.md", root / "sub" / "near");
  fs::create_symlink(home.path() / "outside.md", root / "far");
  fs::create_symlink("../outside.md", root / "up");
  fs::create_symlink(home.path(), root / "dir-out");

  struct Case {
    const char* relative;
    int error;  // 0: opens and reads "inside"
  };
  const Case cases[] = {
      {"sub/note.md", 0},       {"sub/near", 0},         {"far", EXDEV}, {"up", EXDEV}, {"dir-out/outside.md", EXDEV},
      {"../outside.md", EXDEV}, {"sub/missing", ENOENT},
  };
  for (const auto& c : cases) {
    auto fd = open_beneath(root, c.relative);
    if (c.error == 0) {
      ASSERT_TRUE(fd) << c.relative;
      auto text = read_bounded(fd->get(), 100);
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, "inside");
    } else {
      ASSERT_FALSE(fd) << c.relative;
      EXPECT_EQ(fd.error(), c.error) << c.relative;
    }
  }
  auto absolute = open_beneath(root, (home.path() / "outside.md").native());
  ASSERT_FALSE(absolute);
  EXPECT_EQ(absolute.error(), EXDEV);
}

// The comparison reads in pieces: a difference anywhere, in the first piece or past it, and a
// difference of length either way, must be seen; so must a file that is not what it seems.
TEST(HoldsExactlyBeneath, SeesEveryDifference) {
  test::ScratchHome home;
  const fs::path root = home.path() / "root";
  fs::create_directories(root / "folder");
  std::string big(700'000, 'a');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  auto changed_at = [&](std::size_t at) {
    std::string s = big;
    s[at] = '#';
    return s;
  };
  test::write_file(root / "big", big);
  test::write_file(root / "empty", "");
  test::write_file(home.path() / "outside", big);
  fs::create_symlink("big", root / "near");
  fs::create_symlink(home.path() / "outside", root / "far");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);

  struct Case {
    const char* relative;
    std::string bytes;
    bool holds;
  };
  const Case cases[] = {
      {"big", big, true},
      {"near", big, true},
      {"empty", "", true},
      {"big", changed_at(0), false},
      {"big", changed_at(300'000), false},
      {"big", changed_at(big.size() - 1), false},
      {"big", big.substr(0, big.size() - 1), false},
      {"big", big + "a", false},
      {"empty", "a", false},
      {"far", big, false},
      {"pipe", "", false},
      {"folder", "", false},
      {"missing", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holds_exactly_beneath(root, c.relative, c.bytes), c.holds)
        << c.relative << ", " << c.bytes.size() << " bytes";
  }
}

TEST(OpenBeneath, CreatesOnlyInsideTheFolder) {
  test::ScratchHome home;
  const fs::path root = home.path() / "root";
  fs::create_directories(root);
  fs::create_symlink(home.path(), root / "out");
  auto made = open_beneath(root, "new.md", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(made);
  EXPECT_TRUE(fs::exists(root / "new.md"));
  auto escaped = open_beneath(root, "out/new.md", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_FALSE(escaped);
  EXPECT_FALSE(fs::exists(home.path() / "new.md"));
}

TEST(TemporaryName, FitsBesideAnyLegalNameAndIsOurs) {
  const std::string longest(255, 'n');
  const std::string accented = std::string(63, 'a') + "\xC3\xA9";  // the 64-byte cut falls inside "é"
  for (const std::string& target : {std::string("note.md"), longest, accented}) {
    const auto name = temporary_name(target);
    EXPECT_LE(name.size(), 160u) << target;
    EXPECT_TRUE(is_temporary_name(name)) << name;
    EXPECT_EQ(name.find("\xC3."), std::string::npos) << "a cut UTF-8 sequence: " << name;
  }
  EXPECT_NE(temporary_name("a.md"), temporary_name("a.md"));
}

TEST(TemporaryName, RecognisesOurFormsOnly) {
  struct Case {
    const char* name;
    bool ours;
  };
  const Case cases[] = {
      {".note.md.1234-5-1765700000000000000.save.tmp", true},
      {".note.md.1765700000000000000.tmp", true},  // note saves before
      // A name that is not hidden is the user's, whatever it looks like: a save-as folder holds theirs.
      {"reminders.json.1765700000000000000.tmp", false},
      {"Scan.2024061512.tmp", false},
      {".a.md.1765700000000000000-42-7.restore.tmp", true},  // backups before
      {"note.tmp", false},
      {".draft.2024.tmp", false},
      {"notes.md", false},
      {".x.md.12345.tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_temporary_name(c.name), c.ours) << c.name;
}

TEST(RemoveStaleTemporaries, RemovesOnlyOldFilesOfOurs) {
  test::ScratchHome home;
  const fs::path& dir = home.path();
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
  const std::string stale = ".a.md.1-2-1765700000000000000.save.tmp";
  const std::string fresh = ".b.md.1-3-1765700000000000000.save.tmp";
  const std::string user = "old-notes.md";
  const std::string scan = "Scan.2024061512.tmp";
  const std::string linked = ".c.md.1-4-1765700000000000000.save.tmp";
  for (const auto& name : {stale, fresh, user, scan}) test::write_file(dir / name, "x");
  fs::create_symlink(dir / user, dir / linked);
  for (const auto& name : {stale, user, scan}) fs::last_write_time(dir / name, old);
  remove_stale_temporaries(dir);
  EXPECT_FALSE(fs::exists(dir / stale));
  EXPECT_TRUE(fs::exists(dir / fresh));
  EXPECT_TRUE(fs::exists(dir / user));
  EXPECT_TRUE(fs::exists(dir / scan));
  EXPECT_TRUE(fs::is_symlink(dir / linked));
}

// What a killed write left, young as it is: ours and older than this process, in the folder and
// (with `below`) the folders beneath it, never through a link and never a live process's.
TEST(SweepTemporaries, RemovesOursOlderThanTheProcessOnly) {
  test::ScratchHome home;
  const fs::path dir = home.path() / "notes";
  fs::create_directories(dir / "NB" / "S");
  fs::create_directories(home.path() / "elsewhere");
  fs::create_directory_symlink(home.path() / "elsewhere", dir / "NB" / "link");
  // A process that has ended: a child that exits at once.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string gone = std::to_string(ended);
  // Before this test's process began.
  const auto before = fs::file_time_type::clock::now() - std::chrono::hours(2);
  struct Case {
    fs::path path;
    bool old;
    bool removed;
  };
  const std::vector<Case> cases = {
      {dir / (".a.md." + gone + "-0-1765700000000000000.save.tmp"), true, true},
      {dir / "NB" / "S" / (".b.md." + gone + "-1-1765700000000000000.copy.tmp"), true, true},
      // An older version's name, which names no process: left to the day-old clean-up.
      {dir / "NB" / (".c.md.1765700000000000000.tmp"), true, false},
      // A user's own files that look like ours but for the leading dot.
      {dir / ("Scan.md." + gone + "-0-1765700000000000000.save.tmp"), true, false},
      {dir / "Scan.2024061512.tmp", true, false},
      // Made after this process began: another run's work in progress.
      {dir / (".d.md." + gone + "-2-1765700000000000000.save.tmp"), false, false},
      // Named by a process still running (this test's parent stands for it).
      {dir / (".e.md." + std::to_string(::getppid()) + "-3-1765700000000000000.save.tmp"), true, false},
      {dir / "notes.md", true, false},
      {dir / ".f.md.save.tmp", true, false},
      {home.path() / "elsewhere" / (".g.md." + gone + "-4-1765700000000000000.save.tmp"), true, false},
  };
  for (const auto& c : cases) {
    test::write_file(c.path, "x");
    if (c.old) fs::last_write_time(c.path, before);
  }
  EXPECT_EQ(sweep_temporaries(dir, true), 2u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
}

TEST(CreateExclusive, NeverOpensWhatIsAlreadyThere) {
  test::ScratchHome home;
  const fs::path& dir = home.path();
  test::write_file(dir / "outside", "keep");
  test::write_file(dir / "taken", "keep");
  fs::create_symlink(dir / "outside", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  for (const char* name : {"taken", "link", "dangling"}) {
    auto fd = create_exclusive(dir / name);
    ASSERT_FALSE(fd) << name;
    EXPECT_EQ(fd.error(), EEXIST) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(test::read_file(dir / "outside"), "keep");
  EXPECT_TRUE(create_exclusive(dir / "new"));
}

}  // namespace
}  // namespace tovrin::platform
