// Whole-file reads: a file is read to its end, whatever sizes its reads come back in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "note_library/file_io.h"
#include "support/invoke.h"

namespace tovrin::note_library {
namespace {

// Files whose metadata says nothing of their length and whose reads come back short before the
// end (a kernel-generated file answers about one page per read), next to plain files.
TEST(ReadDescriptorBytes, ReadsToTheEnd) {
  test::ScratchHome home;
  test::write_file(home.path() / "big.md", std::string(300'000, 'x') + "end");
  test::write_file(home.path() / "empty.md", "");
  for (const std::filesystem::path path : {"/proc/cpuinfo", "/proc/self/mountinfo", "/proc/kallsyms"}) {
    if (!std::filesystem::exists(path)) continue;
    const std::string whole = test::read_file(path);
    ASSERT_GT(whole.size(), 0u) << path;
    auto read = read_file_bytes(path, kMaxNoteBytes);
    ASSERT_TRUE(read) << path;
    EXPECT_EQ(read->size(), whole.size()) << path;
    EXPECT_TRUE(*read == whole) << path;
  }
  for (const char* name : {"big.md", "empty.md"}) {
    auto read = read_file_bytes(home.path() / name, kMaxNoteBytes);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(*read, test::read_file(home.path() / name)) << name;
  }
}

}  // namespace
}  // namespace tovrin::note_library
