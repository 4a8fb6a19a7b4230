#pragma once
// Small file operations the note commands share: bounded whole-file reads with the system's
// reason on failure, and creating a folder with its missing parents.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace tovrin::note_library {

// The largest note, version copy or notes-root file the commands read: a note arrives whole in
// one command body, which is capped at 256 MiB.
inline constexpr std::size_t kMaxNoteBytes = 256u << 20;
// What a save_note request holds beside its note's text (the path, the keys, the escapes of a few
// characters): a request longer than kMaxNoteBytes and this is refused by its length.
inline constexpr std::size_t kNoteRequestAllowance = 1u << 20;
// save_note's refusal of a note above kMaxNoteBytes.
inline constexpr const char* kNoteTooLarge = "This note is too large to save: a note holds at most 256 MB of text.";

struct ReadFailure {
  platform::ReadFailure file;  // the read itself
  bool invalid_utf8 = false;   // the bytes were read but are not UTF-8 text

  bool not_found() const;
  // The system's reason, or "stream did not contain valid UTF-8".
  std::string reason() const;
};

// A whole regular file of at most `cap` bytes (see platform::read_bounded).
std::expected<std::string, ReadFailure> read_file_bytes(const std::filesystem::path& path, std::size_t cap);
// The same from an open descriptor; the descriptor stays open.
std::expected<std::string, ReadFailure> read_descriptor_bytes(int fd, std::size_t cap);
// `relative` below `root` (see platform::read_bounded_beneath), and the bytes must be UTF-8 text.
std::expected<std::string, ReadFailure> read_text_beneath(const std::filesystem::path& root, std::string_view relative,
                                                          std::size_t cap);

// Creates `folder` and every missing folder above it; existing folders are no failure. The error
// is the system's reason.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

}  // namespace tovrin::note_library
