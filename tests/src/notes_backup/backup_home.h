#pragma once
// A scratch home with a notes folder and the helpers the backup tests share: files with a given
// modification time, link counts, and the backups folder under the local data folder.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/invoke.h"

namespace tovrin::test {

namespace fs = std::filesystem;

class BackupHome : public ScratchHome {
 public:
  BackupHome() {
    env["XDG_DATA_HOME"] = (path() / "data").string();
    fs::create_directories(notes());
  }
  fs::path backups() const { return path() / "data" / "Tovrin" / "Backups"; }

  // Writes `bytes` at `relative` in the notes folder with a modification time `age` seconds in
  // the past, so an edit is always seen as a change.
  void note(const std::string& relative, const std::string& bytes, int age = 1000) const {
    put(notes() / relative, bytes, age);
  }
  static void put(const fs::path& file, const std::string& bytes, int age = 1000) {
    write_file(file, bytes);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(age));
  }

  nlohmann::ordered_json backup(const std::string& day) const {
    auto r = invoke("backup_notes_now", R"({"today":")" + day + R"("})");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.exit_code == 0 ? r.json() : nlohmann::ordered_json();
  }
};

inline nlink_t link_count(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return 0;
  return st.st_nlink;
}

inline ino_t inode(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return 0;
  return st.st_ino;
}

inline std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

}  // namespace tovrin::test
