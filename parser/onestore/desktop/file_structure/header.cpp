/*
 * Reads the fixed-size file header field by field and turns chunk references into readers over the
 * bytes they name. parse_header takes every field in on-disk order from one sequential reader, so
 * a dropped, added or resized read shifts all that follow; the checkpoint calls catch that at
 * fixed offsets. Two identifiers decide whether the file is accepted: the format right after it is
 * read, the file type at the end. resolve_chunk_reference serves code that follows references, and
 * puts the nil and range tests before the new reader is made.
 */
#include "parser/onestore/desktop/file_structure/header.h"

#include <fmt/format.h>

namespace tovrin::parser::desktop {

namespace {

// Works out the bytes consumed from the drop in remaining(), so the reader may start anywhere in
// its source. With 1024 bytes at the start and 920 left, 104 have been consumed.
ErrorOr<void> checkpoint(std::uint64_t start_remaining, const Reader& reader, std::uint64_t expected) {
  std::uint64_t consumed = start_remaining - reader.remaining();
  if (consumed != expected)
    return validation_error(fmt::format("Field offset mismatch: expected {}, got {}", expected, consumed));
  return {};
}

}  // namespace

std::string FileChunkReference64x32::debug() const {
  return fmt::format("FileChunkReference64x32 {{ stp: {}, cb: {} }}", stp, cb);
}

// Takes 8 bytes, offset before length; the 64x32 form below takes 12. The header's checkpoints
// count on both sizes.
ErrorOr<FileChunkReference32> parse_file_chunk_reference32(Reader& reader) {
  FileChunkReference32 ref;
  ref.stp = TOVRIN_TRY(reader.read_u32());
  ref.cb = TOVRIN_TRY(reader.read_u32());
  return ref;
}

ErrorOr<FileChunkReference64x32> parse_file_chunk_reference64x32(Reader& reader) {
  FileChunkReference64x32 ref;
  ref.stp = TOVRIN_TRY(reader.read_u64());
  ref.cb = TOVRIN_TRY(reader.read_u32());
  return ref;
}

ErrorOr<Header> parse_header(Reader& reader) {
  const std::uint64_t start = reader.remaining();
  Header h;
  h.guid_file_type = TOVRIN_TRY(reader.read_guid());
  h.guid_file = TOVRIN_TRY(reader.read_guid());
  h.guid_legacy_file_version = TOVRIN_TRY(reader.read_guid());
  h.guid_file_format = TOVRIN_TRY(reader.read_guid());
  // Tested before the rest is read, so a file of another format gets NotLocalOneStore and not a
  // less telling error from a later field.
  if (h.guid_file_format != guid_constant(kFileFormatGuid))
    return make_error(ErrorKind::NotLocalOneStore, "This parser only supports OneNote^(r) 2016-style Notebooks.");
  h.ffv_last_code_that_wrote_to_this_file = TOVRIN_TRY(reader.read_u32());
  h.ffv_oldest_code_that_has_written_to_this_file = TOVRIN_TRY(reader.read_u32());
  h.ffv_newest_code_that_has_written_to_this_file = TOVRIN_TRY(reader.read_u32());
  h.ffv_oldest_code_that_may_read_this_file = TOVRIN_TRY(reader.read_u32());
  h.fcr_legacy_free_chunk_list = TOVRIN_TRY(parse_file_chunk_reference32(reader));
  h.fcr_legacy_transaction_log = TOVRIN_TRY(parse_file_chunk_reference32(reader));
  h.c_transactions_in_log = TOVRIN_TRY(reader.read_u32());
  h.cb_legacy_expected_file_length = TOVRIN_TRY(reader.read_u32());
  // Four 16-byte GUIDs, four 4-byte versions, two 8-byte references and two 4-byte numbers: 64 +
  // 16 + 16 + 8 = 104.
  TOVRIN_TRY(checkpoint(start, reader, 104));
  h.rgb_placeholder = TOVRIN_TRY(reader.read_u64());
  h.fcr_legacy_file_node_list_root = TOVRIN_TRY(parse_file_chunk_reference32(reader));
  h.cb_legacy_free_space_in_free_chunk_list = TOVRIN_TRY(reader.read_u32());
  h.f_needs_defrag = TOVRIN_TRY(reader.read_u8());
  h.f_repaired_file = TOVRIN_TRY(reader.read_u8());
  h.f_needs_garbage_collect = TOVRIN_TRY(reader.read_u8());
  h.f_has_no_embedded_file_objects = TOVRIN_TRY(reader.read_u8());
  h.guid_ancestor = TOVRIN_TRY(reader.read_guid());
  TOVRIN_TRY(checkpoint(start, reader, 144));
  h.crc_name = TOVRIN_TRY(reader.read_u32());
  h.fcr_hashed_chunk_list = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  h.fcr_transaction_log = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  h.fcr_file_node_list_root = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  h.fcr_free_chunk_list = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  h.cb_expected_file_length = TOVRIN_TRY(reader.read_u64());
  h.cb_free_space_in_free_chunk_list = TOVRIN_TRY(reader.read_u64());
  h.guid_file_version = TOVRIN_TRY(reader.read_guid());
  TOVRIN_TRY(checkpoint(start, reader, 228));
  h.n_file_version_generation = TOVRIN_TRY(reader.read_u64());
  h.guid_deny_read_file_version = TOVRIN_TRY(reader.read_guid());
  h.grf_debug_log_flags = TOVRIN_TRY(reader.read_u32());
  h.fcr_debug_log = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  h.fcr_alloc_verification_free_chunk_list = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  h.bn_created = TOVRIN_TRY(reader.read_u32());
  h.bn_last_wrote_to_this_file = TOVRIN_TRY(reader.read_u32());
  h.bn_oldest_written = TOVRIN_TRY(reader.read_u32());
  h.bn_newest_written = TOVRIN_TRY(reader.read_u32());
  TOVRIN_TRY(checkpoint(start, reader, 296));
  // Skips the rest of the header: 296 + 728 = 1024. A source that ends inside this stretch is
  // meant to fail here, before the file type is judged.
  TOVRIN_TRY(reader.advance(728));
  if (h.guid_file_type != guid_constant(kSectionFileType) && h.guid_file_type != guid_constant(kTocFileType))
    return validation_error(fmt::format("Failed to validate: guid_file_type == {} || guid_file_type == {}",
                                        kSectionFileType, kTocFileType));
  return h;
}

// Compares by subtraction because stp + cb could wrap past 64 bits. The first test keeps length -
// stp from going below zero. For length 100, stp 90 and cb 20, only 10 bytes are left, so it
// fails; cb 10 just fits.
ErrorOr<void> check_range(std::uint64_t stp, std::uint64_t cb, std::uint64_t length) {
  if (length < stp || length - stp < cb) return eof_error();
  return {};
}

// Nil is tested first: its offset has all bits set and would otherwise be reported as an end of
// file. A reference with offset 0 and length 0 is not nil and passes the range test.
ErrorOr<Reader> resolve_chunk_reference(std::uint64_t stp, std::uint64_t cb, bool is_nil, const Reader& reader) {
  if (is_nil) return resolution_error("Failed to resolve node reference -- is nil");
  TOVRIN_TRY(check_range(stp, cb, reader.source()->len()));
  return reader_for_range(reader, stp, cb);
}

}  // namespace tovrin::parser::desktop
