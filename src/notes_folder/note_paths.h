#pragma once
// The guards every path from the front-end passes before a file in the notes folder is read,
// written, deleted or renamed. Pure checks: they read metadata and resolve canonical paths, and
// change nothing on disk.
//
// Linux file systems are case-sensitive, so path components are compared exactly; a case-folded
// comparison would admit ".../Documents/TOVRIN/x.md", which is another folder.
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::notes_folder {

inline constexpr const char* kGuardMessage = "Pemro only reads and writes files inside its own notes folder.";
inline constexpr const char* kRenameMessage = "Pemro only renames its own notes and folders.";

// An absolute path inside `root` (the folder itself only with `allow_root`). Refuses "..",
// ":" inside a component, relative paths, and paths that leave the folder through a link.
// The accepted path is the candidate text exactly as given.
std::expected<std::filesystem::path, std::string> checked_notes_path(const std::filesystem::path& root,
                                                                     std::string_view candidate, bool allow_root);

// A file argument: resolves the notes folder (its failure message is passed on), applies
// checked_notes_path without the folder itself, then requires one of `allowed` (lower-case
// extensions without the dot; the file's extension is lower-cased in ASCII first).
std::expected<std::filesystem::path, std::string> checked_note_file(std::string_view candidate,
                                                                    std::span<const std::string_view> allowed);
std::expected<std::filesystem::path, std::string> checked_note_file(std::string_view candidate,
                                                                    std::initializer_list<std::string_view> allowed);

// checked_note_file fused with opening the file for reading: the check is made on the file that
// is opened, so it covers exactly what is read, and one open serves both. The failure is the
// guard's (or the notes folder's) message, or, for a path the guard accepts, the open's errno.
struct OpenedNoteFile {
  int fd = -1;  // owned by the caller
  std::filesystem::path path;
};
struct OpenFailure {
  std::string message;  // empty when the guard accepted the path and the open failed
  int error = 0;        // errno of the open
};

// The notes folder resolved once for a batch of file arguments (read_notes), held open.
class NotesFolderForReading {
 public:
  // Fails with the notes folder's own message.
  static std::expected<NotesFolderForReading, std::string> resolve();
  NotesFolderForReading(NotesFolderForReading&& other) noexcept;
  NotesFolderForReading& operator=(NotesFolderForReading&&) = delete;
  ~NotesFolderForReading();

  std::expected<OpenedNoteFile, OpenFailure> open_note_file(std::string_view candidate,
                                                            std::span<const std::string_view> allowed) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  NotesFolderForReading(std::filesystem::path root, int root_fd);
  std::filesystem::path root_;
  std::vector<std::string_view> root_parts_;  // views into root_
  int root_fd_ = -1;                          // -1 when the folder does not exist (yet)
};

// A path relative to `root` with "/" between its parts (no "\", no empty part, no part beginning
// with ".", each part a valid name part), joined to the root and checked by checked_notes_path
// with the folder itself allowed. A bad relative text gives kRenameMessage, a refusal of the
// joined path kGuardMessage.
std::expected<std::filesystem::path, std::string> checked_rename_path(const std::filesystem::path& root,
                                                                      std::string_view relative);

// One piece of a file name: no "..", no control characters (U+0000-U+001F, U+007F-U+009F), none
// of " * / : < > ? \ |. The empty text is accepted.
std::expected<std::string, std::string> checked_name_part(std::string_view part);

// The text after the last "." of the last component, lower-cased in ASCII; empty when there is
// none (no dot, or the only dot is the first character).
std::string lower_extension(const std::filesystem::path& path);

}  // namespace tovrin::notes_folder
