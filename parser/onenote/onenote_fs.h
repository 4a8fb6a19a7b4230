#pragma once
// Every disk access of the OneNote import: the reading side the notebook walk runs over, and the
// writing side the converter writes its output with. Paths are plain Linux paths; a relative one
// is taken against the current directory. Failures are IO errors whose text is the system's
// message and " (os error N)", or a fixed message for a path that is not text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parser/errors.h"
#include "parser/onestore/shared/bytes_source.h"
#include "parser/onestore/shared/file_blob.h"

namespace tovrin::onenote::fs {

using parser::ErrorOr;

// The whole file. Only regular files are read, so a named pipe in a notebook cannot stall it.
ErrorOr<std::vector<std::uint8_t>> long_read_file(std::string_view path);
// The whole file as the byte source the store reader takes.
ErrorOr<parser::SourcePtr> read_file(std::string_view path);
// A missing path (ENOENT, ENOTDIR) answers no; links are followed.
ErrorOr<bool> exists(std::string_view path);
ErrorOr<bool> long_is_dir(std::string_view path);
// The paths of the entries directly inside the folder, in the system's order, without "." and "..".
ErrorOr<std::vector<std::string>> long_list_dir(std::string_view path);
// The existing path with every link resolved.
ErrorOr<std::string> long_canonicalize(std::string_view path);

// Creates the folder and its missing parents; an existing folder is success.
ErrorOr<void> long_create_dir_all(std::string_view path);
// Creates the missing parents, then creates or truncates the file and writes the bytes.
ErrorOr<void> long_write_file_with_parents(std::string_view path, std::span<const std::uint8_t> bytes);
// Creates the missing parents, then copies everything the stream yields into the file.
ErrorOr<void> long_write_file(std::string_view path, parser::ByteStream& stream);

}  // namespace tovrin::onenote::fs
