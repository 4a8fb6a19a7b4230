/*
 * Checks how a copied picture reaches the disk: its leading bytes decide the extension, or refuse
 * it, and the writer then creates a new owner-only file in the folder it is given. A separate call
 * makes the folder that holds a run's copies. Tests that touch the disk each work in a temporary
 * folder of their own, removed afterwards.
 */
#include "shell/picture_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tovrin::shell {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PictureCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "picture_copy.XXXXXX").string();
    // mkdtemp writes the real name over the X's, so it needs a writable buffer. `folder` is set
    // only once that has worked; TearDown runs even after a failed SetUp, and removing an empty
    // path removes nothing.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";

// Only what an image program shows, by the bytes whatever the page calls them: an SVG may run
// script once opened on its own, and a page of HTML is no picture.
TEST(PictureCopyExtension, FollowsTheBytesSignature) {
  // The WebP row states its length, 16, because its size field holds NUL bytes: built from the
  // bare literal, the string would end after five characters.
  struct Case {
    std::string bytes;
    std::optional<std::string_view> extension;
  } cases[] = {
      {kPng, "png"},
      {"\xFF\xD8\xFF\xE0 jfif", "jpg"},
      {"GIF89a....", "gif"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
      {R"(<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>)", std::nullopt},
      {"<html><body>not a picture</body></html>", std::nullopt},
      {"BM bitmap", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picture_copy_extension(bytes_of(c.bytes)), c.extension) << c.bytes;
  }
}

TEST_F(PictureCopyTest, WritesAPrivateNewFileForEachCopy) {
  auto first = write_picture_copy(folder, bytes_of(kPng));
  auto second = write_picture_copy(folder, bytes_of(kPng));
  ASSERT_TRUE(first && second) << (first ? second.error() : first.error());
  EXPECT_NE(*first, *second);
  for (const auto& copy : {*first, *second}) {
    EXPECT_EQ(copy.parent_path(), folder);
    EXPECT_EQ(copy.extension(), ".png");
    EXPECT_EQ(read(copy), kPng);
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path would fail the regular-file
    // check instead of passing for its target.
    ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask drops the file-type bits, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << copy;
  }
  EXPECT_FALSE(write_picture_copy(folder, bytes_of("<svg></svg>")));
}

// A name already taken, by a file or by a link planted there, is passed over: nothing is written
// through it.
TEST_F(PictureCopyTest, NeverWritesOverOrThroughWhatIsThere) {
  const fs::path target = folder / "target";
  // The temporary stream closes at the end of this statement, so "keep" is on disk before anything
  // else happens.
  std::ofstream(target) << "keep";
  // Every link leads to the one target, so a write through any of them would change "keep".
  for (int n = 1; n <= 200; ++n) fs::create_symlink(target, folder / ("picture-" + std::to_string(n) + ".png"));
  auto copy = write_picture_copy(folder, bytes_of(kPng));
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_FALSE(fs::is_symlink(*copy));
  EXPECT_EQ(read(*copy), kPng);
  EXPECT_EQ(read(target), "keep");
}

TEST_F(PictureCopyTest, KeepsOneOwnerOnlyFolderForTheRun) {
  auto made = picture_copies_folder(folder);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->parent_path(), folder);
  struct stat st {};
  ASSERT_EQ(::lstat(made->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A second call with the same root answers the folder already made, not a new one.
  auto again = picture_copies_folder(folder);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *made);
}

}  // namespace
}  // namespace tovrin::shell
