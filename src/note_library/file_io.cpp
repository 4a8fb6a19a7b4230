/*
 * Builds the note commands' file reads on the platform's bounded reads and turns platform failures
 * into the local ReadFailure. The two byte readers accept any content; read_text_beneath also
 * passes its result through the UTF-8 check.
 */
#include "note_library/file_io.h"

#include "base/utf8.h"
#include "platform/os_error.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

// For bad text the file member is only a default value, so the flag has to be tested first, here
// and in reason().
bool ReadFailure::not_found() const { return !invalid_utf8 && file.not_found(); }

std::string ReadFailure::reason() const {
  if (invalid_utf8) return "stream did not contain valid UTF-8";
  return file.reason();
}

namespace {

std::expected<std::string, ReadFailure> as_note_read(std::expected<std::string, platform::ReadFailure> read) {
  if (!read) return std::unexpected(ReadFailure{read.error(), false});
  return std::move(*read);
}

}  // namespace

std::expected<std::string, ReadFailure> read_descriptor_bytes(int fd, std::size_t cap) {
  return as_note_read(platform::read_bounded(fd, cap));
}

std::expected<std::string, ReadFailure> read_file_bytes(const fs::path& path, std::size_t cap) {
  return as_note_read(platform::read_bounded(path, cap));
}

namespace {

std::expected<std::string, ReadFailure> as_text(std::expected<std::string, ReadFailure> bytes) {
  // A failed read passes through with its own reason; only bytes that did arrive are checked.
  if (bytes && !base::is_valid_utf8(*bytes)) return std::unexpected(ReadFailure{{}, true});
  return bytes;
}

}  // namespace

std::expected<std::string, ReadFailure> read_text_beneath(const fs::path& root, std::string_view relative,
                                                          std::size_t cap) {
  return as_text(as_note_read(platform::read_bounded_beneath(root, relative, cap)));
}

std::expected<void, std::string> create_folders(const fs::path& folder) {
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, so it can be returned
  // as text.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(platform::os_error_reason(ec));
  return {};
}

}  // namespace tovrin::note_library
