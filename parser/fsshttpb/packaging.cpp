/*
 * Reads the packaging that wraps a data element package, and detects one that sits behind a
 * desktop header. Detection returns the offset at which the packaging begins and checks only as
 * far as the format GUID, so parse_packaging can still fail on what follows.
 */
#include "parser/fsshttpb/packaging.h"

#include <fmt/format.h>

#include "parser/fsshttpb/data/compact_u64.h"
#include "parser/fsshttpb/data/stream_object.h"
#include "parser/onestore/desktop/file_structure/header.h"
#include "parser/onestore/fsshttpb/packaging_entry.h"

namespace tovrin::parser::fsshttpb {
namespace {

constexpr std::uint64_t kDesktopHeaderSize = 1024;

}  // namespace

ErrorOr<Packaging> parse_packaging(Reader& reader) {
  Packaging packaging;
  packaging.file_type = TOVRIN_TRY(reader.read_guid());
  packaging.file = TOVRIN_TRY(reader.read_guid());
  packaging.legacy_file_version = TOVRIN_TRY(reader.read_guid());
  packaging.file_format = TOVRIN_TRY(reader.read_guid());
  if (packaging.file_format != guid_constant(kPackagingFormatGuid))
    return one_store_error(fmt::format("unknown file format: {}", packaging.file_format.text()));
  std::uint32_t padding = TOVRIN_TRY(reader.read_u32());
  if (padding != 0) return make_error(ErrorKind::MalformedFssHttpBData, "invalid padding data");
  // Only the type is checked here; the length and compound flag of this header are dropped.
  TOVRIN_TRY(expect_stream_object_start_32(reader, StreamObjectType::OneNotePackaging));
  packaging.storage_index = TOVRIN_TRY(read_compact_ex_guid(reader));
  packaging.cell_schema = TOVRIN_TRY(reader.read_guid());
  packaging.data_element_package = TOVRIN_TRY(read_data_element_package(reader));
  TOVRIN_TRY(read_stream_object_end_16(reader, StreamObjectType::OneNotePackaging));
  return packaging;
}

// Whether a packaging follows the transaction log of a file with a desktop header.
EmbeddedPackaging find_embedded_packaging(const SourcePtr& source) {
  const std::uint64_t length = source->len();
  Reader reader = reader_over_source(source);
  auto header = desktop::parse_header(reader);
  if (header.is_error()) return {};
  const auto& log = header->fcr_transaction_log;
  if (log.stp > ~std::uint64_t{0} - log.cb) return {};  // the log's end overflows
  std::uint64_t end = log.stp + log.cb;
  if (end < kDesktopHeaderSize) return {};  // the log ends inside the header
  // Testing end against length first keeps the unsigned subtraction from wrapping. The 64 bytes
  // are room for the four 16-byte GUIDs read below.
  if (end > length || length - end < 64) return {};
  if (!header->guid_legacy_file_version.is_nil()) return {};
  Reader tail = reader_for_range(reader, end, length - end);
  // Skips three GUIDs to reach the fourth, which is where parse_packaging reads file_format.
  for (int i = 0; i < 3; ++i)
    if (tail.read_guid().is_error()) return {};
  auto format = tail.read_guid();
  if (format.is_error() || *format != guid_constant(kPackagingFormatGuid)) return {};
  // The offset counts from the start of the source, not from the tail reader.
  return {true, end};
}

}  // namespace tovrin::parser::fsshttpb
