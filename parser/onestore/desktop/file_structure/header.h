#pragma once
// The 1024-byte header of a desktop revision-store file and the chunk references that point from
// it (and from everything else) into the file.
#include <cstdint>
#include <string>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::desktop {

struct FileChunkReference32 {
  std::uint32_t stp = 0;
  std::uint32_t cb = 0;
};

struct FileChunkReference64x32 {
  std::uint64_t stp = 0;
  std::uint32_t cb = 0;
  bool is_nil() const { return stp == ~std::uint64_t{0} && cb == 0; }
  bool is_zero() const { return stp == 0 && cb == 0; }
  // The end of a chain: cb 0 with stp 0 or all bits set.
  bool ends_chain() const { return cb == 0 && (stp == 0 || stp == ~std::uint64_t{0}); }
  std::string debug() const;
};

struct Header {
  Guid guid_file_type;
  Guid guid_file;
  Guid guid_legacy_file_version;
  Guid guid_file_format;
  std::uint32_t ffv_last_code_that_wrote_to_this_file = 0;
  std::uint32_t ffv_oldest_code_that_has_written_to_this_file = 0;
  std::uint32_t ffv_newest_code_that_has_written_to_this_file = 0;
  std::uint32_t ffv_oldest_code_that_may_read_this_file = 0;
  FileChunkReference32 fcr_legacy_free_chunk_list;
  FileChunkReference32 fcr_legacy_transaction_log;
  std::uint32_t c_transactions_in_log = 0;
  std::uint32_t cb_legacy_expected_file_length = 0;
  std::uint64_t rgb_placeholder = 0;
  FileChunkReference32 fcr_legacy_file_node_list_root;
  std::uint32_t cb_legacy_free_space_in_free_chunk_list = 0;
  std::uint8_t f_needs_defrag = 0;
  std::uint8_t f_repaired_file = 0;
  std::uint8_t f_needs_garbage_collect = 0;
  std::uint8_t f_has_no_embedded_file_objects = 0;
  Guid guid_ancestor;
  std::uint32_t crc_name = 0;
  FileChunkReference64x32 fcr_hashed_chunk_list;
  FileChunkReference64x32 fcr_transaction_log;
  FileChunkReference64x32 fcr_file_node_list_root;
  FileChunkReference64x32 fcr_free_chunk_list;
  std::uint64_t cb_expected_file_length = 0;
  std::uint64_t cb_free_space_in_free_chunk_list = 0;
  Guid guid_file_version;
  std::uint64_t n_file_version_generation = 0;
  Guid guid_deny_read_file_version;
  std::uint32_t grf_debug_log_flags = 0;
  FileChunkReference64x32 fcr_debug_log;
  FileChunkReference64x32 fcr_alloc_verification_free_chunk_list;
  std::uint32_t bn_created = 0;
  std::uint32_t bn_last_wrote_to_this_file = 0;
  std::uint32_t bn_oldest_written = 0;
  std::uint32_t bn_newest_written = 0;
};

inline constexpr const char* kFileFormatGuid = "{109ADD3F-911B-49F5-A5D0-1791EDC8AED8}";
inline constexpr const char* kSectionFileType = "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}";
inline constexpr const char* kTocFileType = "{43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}";

ErrorOr<Header> parse_header(Reader& reader);
ErrorOr<FileChunkReference32> parse_file_chunk_reference32(Reader& reader);
ErrorOr<FileChunkReference64x32> parse_file_chunk_reference64x32(Reader& reader);

// A reader over exactly the referenced bytes of the same source. The range is checked against the
// source length (with overflow) before anything is made.
ErrorOr<Reader> resolve_chunk_reference(std::uint64_t stp, std::uint64_t cb, bool is_nil, const Reader& reader);
inline ErrorOr<Reader> resolve_chunk_reference(const FileChunkReference64x32& ref, const Reader& reader) {
  return resolve_chunk_reference(ref.stp, ref.cb, ref.is_nil(), reader);
}
// The range test alone: UnexpectedEof when [stp, stp + cb) leaves a source of `length` bytes.
ErrorOr<void> check_range(std::uint64_t stp, std::uint64_t cb, std::uint64_t length);

}  // namespace tovrin::parser::desktop
