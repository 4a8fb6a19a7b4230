#pragma once
// Small file operations the note commands share: whole-file reads with the system's reason on
// failure, and creating a folder with its missing parents.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tovrin::note_library {

struct ReadFailure {
  std::error_code error;      // set for a failure of the system
  bool invalid_utf8 = false;  // the bytes were read but are not UTF-8 text

  bool not_found() const;
  // The system's reason, or "stream did not contain valid UTF-8".
  std::string reason() const;
};

// The whole file, with open and read(2) only.
std::expected<std::string, ReadFailure> read_file_bytes(const std::filesystem::path& path);
// Everything from an open descriptor to its end; the descriptor stays open.
std::expected<std::string, ReadFailure> read_descriptor_bytes(int fd);
// The same, and the bytes must be UTF-8 text.
std::expected<std::string, ReadFailure> read_text_file(const std::filesystem::path& path);


// Creates `folder` and every missing folder above it; existing folders are no failure. The error
// is the system's reason.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

}  // namespace tovrin::note_library
