// The scope of files the user chose outside the notes folder: which spellings of a picked path
// it admits, what a dropped folder admits below it, and what opening a chosen path reaches.
#include "notes_folder/file_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace tovrin::notes_folder {
namespace {

namespace fs = std::filesystem;

TEST(FileScope, AdmitsThePickedPathUnderAnySpellingOfIt) {
  FileScope picked;
  picked.add("/home/u/notes/export.md");
  picked.add("relative.md");  // never admitted
  struct Case {
    const char* path;
    const char* admitted;
  };
  const Case cases[] = {
      {"/home/u/notes/export.md", "/home/u/notes/export.md"},
      {"/home/u/notes/./export.md", "/home/u/notes/export.md"},
      {"/home/u/link/../notes/export.md", "/home/u/notes/export.md"},
      {"/home/u//notes/export.md", "/home/u/notes/export.md"},
      {"/home/u/notes/export.md/", nullptr},
      {"/home/u/notes/Export.md", nullptr},
      {"/home/u/notes", nullptr},
      {"relative.md", nullptr},
  };
  for (const auto& c : cases) {
    auto admitted = picked.admitted(c.path);
    EXPECT_EQ(admitted.has_value(), c.admitted != nullptr) << c.path;
    if (admitted && c.admitted) {
      EXPECT_EQ(*admitted, fs::path(c.admitted)) << c.path;
    }
  }
}

TEST(FileScope, ADroppedFolderAdmitsWhatLiesBelowItAndNothingBeside) {
  FileScope picked;
  picked.add_folder("/home/u/Notes/");
  picked.add("/home/u/single.md");
  struct Case {
    const char* path;
    const char* below;
  };
  const Case cases[] = {
      {"/home/u/Notes", "/home/u/Notes"},
      {"/home/u/Notes/Trips/Rome.md", "/home/u/Notes/Trips/Rome.md"},
      {"/home/u/Notes/./Trips/../a.md", "/home/u/Notes/a.md"},
      {"/home/u/Notes/../secret.txt", nullptr},
      {"/home/u/Notes2/a.md", nullptr},
      {"/home/u/single.md", nullptr},
      {"Notes/a.md", nullptr},
  };
  for (const auto& c : cases) {
    auto below = picked.below_folder(c.path);
    EXPECT_EQ(below.has_value(), c.below != nullptr) << c.path;
    if (below && c.below) {
      EXPECT_EQ(*below, fs::path(c.below)) << c.path;
    }
  }
  // A dropped folder's files are not picked files: the asset protocol and writes never see them.
  EXPECT_FALSE(picked.admitted("/home/u/Notes/a.md").has_value());
}

// Hostile paths against a scope of one picked file and one dropped folder holding links: only a
// chosen file, or one reached inside the dropped folder, opens; a link leading out opens nothing.
TEST(FileScope, OpensOnlyWhatTheUserChose) {
  char pattern[] = "/tmp/tovrin-scope-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  auto write = [](const fs::path& path, const char* text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  };
  write(root / "private/secret.txt", "secret");
  write(root / "dropped/inside.txt", "inside");
  write(root / "dropped/sub/deeper.txt", "deeper");
  write(root / "picked.md", "picked");
  write(root / "beside.md", "beside");
  fs::create_directory_symlink(root / "private", root / "dropped/out");
  fs::create_symlink(root / "private/secret.txt", root / "dropped/secret.png");
  fs::create_symlink("sub/deeper.txt", root / "dropped/near.txt");
  fs::create_symlink("../beside.md", root / "dropped/up.md");
  FileScope scope;
  scope.add(root / "picked.md");
  scope.add_folder(root / "dropped");
  struct Case {
    fs::path path;
    int flags;
    const char* text;  // nullptr: refused with `error`
    int error;
  };
  const Case cases[] = {
      {root / "picked.md", O_RDONLY, "picked", 0},
      {root / "dropped/../picked.md", O_RDONLY, "picked", 0},
      {root / "dropped/inside.txt", O_RDONLY, "inside", 0},
      {root / "dropped/./sub/deeper.txt", O_RDONLY, "deeper", 0},
      {root / "dropped/near.txt", O_RDONLY, "deeper", 0},  // a link that stays inside
      {root / "dropped/out/secret.txt", O_RDONLY, nullptr, EXDEV},
      {root / "dropped/out", O_RDONLY | O_DIRECTORY, nullptr, EXDEV},
      {root / "dropped/secret.png", O_RDONLY, nullptr, EXDEV},
      {root / "dropped/up.md", O_RDONLY, nullptr, EXDEV},
      {root / "dropped/../private/secret.txt", O_RDONLY, nullptr, EACCES},
      {root / "beside.md", O_RDONLY, nullptr, EACCES},
      {root / "private/secret.txt", O_RDONLY, nullptr, EACCES},
      {"dropped/inside.txt", O_RDONLY, nullptr, EACCES},
      {fs::path((root / "picked.md").string() + std::string(1, '\0')), O_RDONLY, nullptr, EACCES},
  };
  for (const auto& c : cases) {
    auto fd = scope.open_chosen(c.path, c.flags);
    if (!c.text) {
      EXPECT_FALSE(fd) << c.path;
      if (!fd) {
        EXPECT_EQ(fd.error(), c.error) << c.path;
      }
      continue;
    }
    ASSERT_TRUE(fd) << c.path << ": " << fd.error();
    char buffer[16] = {};
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(fd->get(), buffer, sizeof buffer))), c.text)
        << c.path;
  }
  // The dropped folder itself may be listed.
  EXPECT_TRUE(scope.open_chosen(root / "dropped", O_RDONLY | O_DIRECTORY));
  fs::remove_all(root);
}

}  // namespace
}  // namespace tovrin::notes_folder
