#pragma once
// The one way the core replaces a file whole: the new bytes go to a temporary sibling, which is
// flushed and then renamed over the target, and the folder is flushed so the rename survives a
// crash. A reader sees the old file or the new one, never a part of either.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tovrin::platform {

struct ReplaceFailure {
  enum class Step { Create, Write, Flush, Commit };
  Step step = Step::Create;
  int error = 0;  // errno

  // "... (os error N)".
  std::string reason() const;
};

struct ReplaceOptions {
  // The temporary is named temporary_name(target's name, purpose)...
  std::string_view purpose = "save";
  // ...or, when this is set, made by mkostemp(3) from it (a name ending in "XXXXXX"), owner-only.
  std::string_view unique_pattern = {};
  // Permission bits of a named temporary, less the umask.
  mode_t mode = 0666;
  // Fail with EEXIST instead of replacing an existing target (or a link standing there).
  bool keep_existing = false;
  // Flush the file before the rename and the folder after it; a caller that writes many files
  // and flushes the whole file system once (syncfs) turns this off.
  bool flush = true;
};

// A file being replaced: write to fd(), then commit(). Destroyed uncommitted, it removes its
// temporary and the target stays as it was.
class FileReplacement {
 public:
  static std::expected<FileReplacement, ReplaceFailure> begin(const std::filesystem::path& target,
                                                              const ReplaceOptions& options = {});
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  ~FileReplacement();

  int fd() const { return fd_.get(); }
  const std::filesystem::path& temporary() const { return temporary_; }

  // Writes all of `bytes`, retrying interrupted and short writes.
  std::expected<void, ReplaceFailure> write(std::string_view bytes);
  // Flushes the temporary to the disk; commit() does it when this has not been done.
  std::expected<void, ReplaceFailure> flush();
  // Closes the temporary and puts it in the target's place.
  std::expected<void, ReplaceFailure> commit();

 private:
  FileReplacement(std::filesystem::path target, std::filesystem::path temporary, UniqueFd fd,
                  const ReplaceOptions& options);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  UniqueFd fd_;
  bool keep_existing_ = false;
  bool flush_ = true;
  bool flushed_ = false;
  bool done_ = false;
};

// Replaces `target` whole with `content` (begin, write, commit).
std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& target, std::string_view content,
                                                 const ReplaceOptions& options = {});

// Renames `from` to `to` but never replaces what stands at `to` (EEXIST). Where the file system
// cannot refuse in the rename itself, link(2), which never replaces either, and where that fails
// too (a folder, no hard links) a check followed by a plain rename. The failure is the errno.
std::expected<void, int> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a finished rename in `folder` durable. The new name is already in place when this runs,
// so a failure is passed over.
void flush_folder(const std::filesystem::path& folder);

}  // namespace tovrin::platform
