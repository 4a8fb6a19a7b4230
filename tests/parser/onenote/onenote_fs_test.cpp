// Disk access of the OneNote import and the file-name sanitiser.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "parser/onenote/file_name.h"
#include "parser/onenote/onenote_fs.h"

namespace tovrin::onenote {
namespace {

namespace stdfs = std::filesystem;

// Exercises the import's disk functions on real files, then the file-name sanitiser on plain
// strings. The disk tests work below a TempDir, a fresh directory that goes with everything in it
// when the test ends. mkdtemp writes the unique name over the X's in place, so the pattern has to
// be a modifiable string. Joining with / gives a std::string because the functions under test take
// their paths as strings.
struct TempDir {
  stdfs::path path;
  TempDir() {
    std::string pattern = (stdfs::temp_directory_path() / "tovrin-fs-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { stdfs::remove_all(path); }
  std::string operator/(const char* name) const { return (path / name).string(); }
};

TEST(OneNoteFs, ReadsListsAndTestsPaths) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(20000, 7);
  ASSERT_FALSE(fs::long_write_file_with_parents(dir / "a/b/c.one", bytes).is_error());
  EXPECT_EQ(fs::long_read_file(dir / "a/b/c.one").value(), bytes);
  EXPECT_TRUE(fs::long_is_dir(dir / "a/b").value());
  EXPECT_FALSE(fs::long_is_dir(dir / "a/b/c.one").value());
  EXPECT_FALSE(fs::long_is_dir(dir / "missing/below").value());
  EXPECT_FALSE(fs::long_is_dir(dir / "a/b/c.one/below").value()) << "ENOTDIR is not found too";
  EXPECT_FALSE(fs::exists(dir / "missing").value());
  EXPECT_TRUE(fs::exists(dir / "a").value());
  // Only direct children are listed, each with the directory's path in front: a/b appears,
  // a/b/c.one does not.
  EXPECT_EQ(fs::long_list_dir(dir / "a").value(), (std::vector<std::string>{dir / "a/b"}));
  EXPECT_FALSE(fs::long_create_dir_all(dir / "a/b").is_error());
  stdfs::create_directory_symlink(dir.path / "a", dir.path / "link");
  // The expected side is canonicalised too, since the temporary directory may itself be reached
  // through a link.
  EXPECT_EQ(fs::long_canonicalize(dir / "link/b").value(), stdfs::canonical(dir.path / "a/b").string());

  auto source = parser::make_memory_source(std::vector<std::uint8_t>{1, 2, 3});
  // The blob covers two bytes from offset 1 of {1, 2, 3}, so {2, 3} is written. The folders x/y do
  // not exist before the write.
  auto stream = parser::FileBlob{source, 1, 2}.open_reader();
  ASSERT_FALSE(fs::long_write_file(dir / "x/y/out.bin", *stream).is_error());
  EXPECT_EQ(fs::long_read_file(dir / "x/y/out.bin").value(), (std::vector<std::uint8_t>{2, 3}));
}

TEST(OneNoteFs, RefusedPaths) {
  TempDir dir;
  // Nothing opens the pipe for writing, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo((dir.path / "pipe.one").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {"", "I/O failure: cannot make an empty path absolute"},
      {"bad\xFF.one", "I/O failure: path bytes are not valid UTF-8"},
      {dir / "missing.one", "I/O failure: No such file or directory (os error 2)"},
      // A named pipe in a section's place must not stall the import.
      {dir / "pipe.one", "I/O failure: not a regular file"},
  };
  for (const auto& c : cases) EXPECT_EQ(fs::long_read_file(c.path).error().message(), c.message) << c.path;
  EXPECT_EQ(fs::long_is_dir("").error().message(), "I/O failure: cannot make an empty path absolute");
}

TEST(FileName, Sanitiser) {
  SanitizeOptions walk;
  SanitizeOptions windows{"_", true, true};
  struct Case {
    std::string in;
    // Refers to walk or windows above, which must outlive the table.
    const SanitizeOptions& options;
    std::string out;
  } cases[] = {
      {"Notes.one", walk, "Notes.one"},
      {"a/b\\c:d*e?f\"g<h>i|j.one", walk, "abcdefghij.one"},
      {"tab\there\x7F\xC2\x85.one", walk, "tabhere\x7F.one"},
      {"..", walk, ""},
      {"CON.txt", walk, "CON.txt"},
      {"CON.txt", windows, "_"},
      {"com1", windows, "_"},
      {"console.txt", windows, "console.txt"},
      {"name. .", windows, "name_"},
      {"a:b", windows, "a_b"},
      {std::string(254, 'x') + "\xC3\xA9", walk, std::string(254, 'x')},
  };
  // The defaults drop a refused character, while windows puts "_" for it and for a whole reserved
  // name. In the last case the two-byte final character brings the name to 256 bytes, and it goes
  // entirely rather than being split.
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in, c.options), c.out) << c.in;
}

}  // namespace
}  // namespace tovrin::onenote
