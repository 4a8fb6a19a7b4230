/*
 * Condenses a file's identity, size and modification time into a text that can be compared with a
 * later one. The command checks each path, takes its stamp and answers an array in the order of
 * the paths.
 */
#include "note_library/note_stamps.h"

#include <cerrno>

#include <fmt/format.h>

#include "base/error_or.h"
#include "note_library/note_files.h"
#include "notes_folder/note_paths.h"

namespace tovrin::note_library {

std::string stamp_of(const struct stat& st) {
  // Nanosecond times: two writes of one size within a second still differ.
  return fmt::format("{:x}:{:x}:{:x}:{:x}.{:09}", static_cast<unsigned long long>(st.st_dev),
                     static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                     static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
}

std::expected<std::string, int> stamp_at(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return stamp_of(st);
  // ENOTDIR means that a parent in the path is not a folder, so no file can stand there either.
  if (errno == ENOENT || errno == ENOTDIR) return std::string();
  return std::unexpected(errno);
}

CommandResult note_file_stamps(const Args& args, CommandContext&) {
  auto paths = TOVRIN_TRY(args.strings("paths"));
  if (paths.size() > kMaxNotesPerRead) return std::unexpected(std::string("Too many notes in one read."));
  json out = json::array();
  for (const auto& path : paths) {
    auto accepted = notes_folder::checked_note_file(path, {"md"});
    // A refused path becomes an error like a failed stat and ends as null, so it does not fail the
    // call and the answer keeps one entry per path.
    auto stamp = accepted ? stamp_at(*accepted) : std::unexpected(EACCES);
    if (stamp && !stamp->empty()) {
      out.push_back(std::move(*stamp));
    } else {
      out.push_back(nullptr);
    }
  }
  return out;
}

}  // namespace tovrin::note_library
