/*
 * Builds the new content in a temporary beside the target and renames it into place. begin()
 * creates the temporary, write() appends to it, and commit() flushes if asked, closes, renames and
 * then syncs the folder. Failures come back as the step reached plus its errno. Until a commit
 * succeeds or the object is moved from, done_ is false and the destructor removes the temporary.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/error_or.h"
#include "platform/os_error.h"

namespace tovrin::platform {
namespace fs = std::filesystem;

namespace {

std::unexpected<ReplaceFailure> failed(ReplaceFailure::Step step, int error) {
  return std::unexpected(ReplaceFailure{step, error});
}

std::expected<std::pair<fs::path, UniqueFd>, int> create_temporary(const fs::path& target,
                                                                   const ReplaceOptions& options) {
  // The temporary goes into the target's own folder because rename(2) cannot cross file systems.
  const fs::path folder = target.parent_path();
  if (!options.unique_pattern.empty()) {
    std::string name = (folder / options.unique_pattern).native();
    // mkostemp(3) rewrites the Xs inside `name`, so the string moved out below is the path really
    // created.
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(errno);
    return std::pair{fs::path(std::move(name)), std::move(fd)};
  }
  fs::path name = folder / temporary_name(target.filename().native(), options.purpose);
  auto fd = TOVRIN_TRY(create_exclusive(name, options.mode));
  return std::pair{std::move(name), std::move(fd)};
}

}  // namespace

std::string ReplaceFailure::reason() const { return os_error_reason(error); }

FileReplacement::FileReplacement(fs::path target, fs::path temporary, UniqueFd fd, const ReplaceOptions& options)
    : target_(std::move(target)),
      temporary_(std::move(temporary)),
      fd_(std::move(fd)),
      keep_existing_(options.keep_existing),
      flush_(options.flush) {}

// The source is marked done, so its destructor does not unlink the temporary that this object now
// owns.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::move(other.fd_)),
      keep_existing_(other.keep_existing_),
      flush_(other.flush_),
      flushed_(other.flushed_),
      done_(std::exchange(other.done_, true)) {}

FileReplacement::~FileReplacement() {
  if (done_) return;
  fd_.reset();
  ::unlink(temporary_.c_str());
}

std::expected<FileReplacement, ReplaceFailure> FileReplacement::begin(const fs::path& target,
                                                                      const ReplaceOptions& options) {
  auto created = create_temporary(target, options);
  if (!created) return failed(ReplaceFailure::Step::Create, created.error());
  return FileReplacement(target, std::move(created->first), std::move(created->second), options);
}

std::expected<void, ReplaceFailure> FileReplacement::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    // Interrupted before a byte was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(ReplaceFailure::Step::Write, errno);
    // A return of zero sets no errno and would repeat forever, so it is reported as EIO.
    if (n == 0) return failed(ReplaceFailure::Step::Write, EIO);
    // After a short write of 4096 out of 10000 bytes, the next round starts at the remaining 5904.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, ReplaceFailure> FileReplacement::flush() {
  if (::fsync(fd_.get()) != 0) return failed(ReplaceFailure::Step::Flush, errno);
  flushed_ = true;
  return {};
}

std::expected<void, ReplaceFailure> FileReplacement::commit() {
  // The data has to be on disk before the rename; otherwise a crash could leave the target's name
  // on an empty or partial file.
  if (flush_ && !flushed_) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  // Closed before it is put in place: a program written this way could not be started while a
  // descriptor still has it open for writing.
  if (::close(fd_.release()) != 0 && errno != EINTR) return failed(ReplaceFailure::Step::Flush, errno);
  // A failure from here on leaves done_ false, so the destructor still removes the temporary.
  if (keep_existing_) {
    if (auto placed = rename_no_replace(temporary_, target_); !placed) {
      return failed(ReplaceFailure::Step::Commit, placed.error());
    }
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return failed(ReplaceFailure::Step::Commit, errno);
  }
  // The temporary's name is gone now. Without this the destructor would unlink whatever has since
  // been created under it.
  done_ = true;
  if (flush_) flush_folder(target_.parent_path());
  return {};
}

std::expected<void, ReplaceFailure> replace_file(const fs::path& target, std::string_view content,
                                                 const ReplaceOptions& options) {
  auto file = TOVRIN_TRY(FileReplacement::begin(target, options));
  // A failed write leaves here and destroys `file`, which removes the temporary.
  TOVRIN_TRY(file.write(content));
  return file.commit();
}

std::expected<void, int> rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int error = errno;
  // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call.
  // Other errors, EEXIST among them, are the final answer.
  if (error != EINVAL && error != ENOSYS) return std::unexpected(error);
  // link(2) gives the file its second name and fails with EEXIST if `to` is taken; for a moment
  // both names exist.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != EMLINK) return std::unexpected(error);
  // Neither: check once more and rename, which leaves only a short window.
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link at `to` counts as existing as well.
  if (::lstat(to.c_str(), &st) == 0) return std::unexpected(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(errno);
  return {};
}

void flush_folder(const fs::path& folder) {
  // A target given as a bare file name has an empty parent path, which stands for the current
  // folder.
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace tovrin::platform
