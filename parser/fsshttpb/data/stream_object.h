#pragma once
// Stream object headers of the FSSHTTPB binary form: the start headers (16- and 32-bit) that open
// every stream object and the end headers (8- and 16-bit) that close compound ones.

#include <cstdint>
#include <optional>
#include <string>

#include "parser/errors.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::fsshttpb {

enum class StreamObjectType : std::uint16_t {
  DataElement = 0x01,
  ObjectDataBlob = 0x02,
  ObjectGroupObjectExcluded = 0x03,
  ObjectGroupBlobDeclaration = 0x05,
  StorageManifestRoot = 0x07,
  RevisionManifestRoot = 0x0A,
  CellManifestCurrentRevision = 0x0B,
  StorageManifestSchema = 0x0C,
  StorageIndexRevisionMapping = 0x0D,
  StorageIndexCellMapping = 0x0E,
  StorageIndexManifestMapping = 0x11,
  DataElementPackage = 0x15,
  ObjectGroupObjectData = 0x16,
  ObjectGroupObjectDeclaration = 0x18,
  RevisionManifestGroupReference = 0x19,
  RevisionManifest = 0x1A,
  ObjectGroupBlobReference = 0x1C,
  ObjectGroupDeclarations = 0x1D,
  ObjectGroupData = 0x1E,
  DataElementFragment = 0x6A,
  ObjectGroupMetadata = 0x78,
  ObjectGroupMetadataDeclarations = 0x79,
  OneNotePackaging = 0x7A,
};

// The known type with that number, or nothing.
std::optional<StreamObjectType> stream_object_type_from_number(std::uint32_t number);
// "unexpected object type: " + the number in lower-case hexadecimal.
Error unexpected_object_type(StreamObjectType found);

struct StreamObjectHeader {
  StreamObjectType object_type = StreamObjectType::DataElement;
  std::uint64_t length = 0;
  bool compound = false;
};

ErrorOr<StreamObjectHeader> read_stream_object_start(Reader& reader);
ErrorOr<StreamObjectHeader> read_stream_object_start_16(Reader& reader);
ErrorOr<StreamObjectHeader> read_stream_object_start_32(Reader& reader);
ErrorOr<void> expect_stream_object_start_32(Reader& reader, StreamObjectType expected);
ErrorOr<void> read_stream_object_end_8(Reader& reader, StreamObjectType expected);
ErrorOr<void> read_stream_object_end_16(Reader& reader, StreamObjectType expected);
// Look-aheads: whether the next bytes are the end header of that type; nothing is consumed and
// too few bytes simply answer false.
bool peek_stream_object_end_8(const Reader& reader, StreamObjectType expected);
bool peek_stream_object_end_16(const Reader& reader, StreamObjectType expected);

// Reads a start header of either size and requires its type.
ErrorOr<StreamObjectHeader> expect_stream_object_start(Reader& reader, StreamObjectType expected);
ErrorOr<StreamObjectHeader> expect_stream_object_start_16(Reader& reader, StreamObjectType expected);

}  // namespace tovrin::parser::fsshttpb
