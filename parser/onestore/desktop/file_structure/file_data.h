#pragma once
// Embedded file data: the store objects that hold a file's bytes, the declarations that name them
// by a text reference, and the resolution of such a reference to the bytes (never copied).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/ids.h"
#include "parser/onestore/shared/file_blob.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::desktop {

struct StringInStorageBuffer {
  std::uint32_t cch = 0;
  std::string data;
  std::string debug() const;
};

struct FileDataStoreObject {
  Guid guid_header;
  std::uint64_t cb_length = 0;
  std::uint32_t _unused = 0;
  std::uint64_t _reserved = 0;
  FileBlob file_data;
  Guid guid_footer;
  std::string debug() const;
};

struct ObjectDeclarationFileDataRefCount {
  CompactId oid;
  JcId jcid;
  std::uint32_t c_ref = 0;
  StringInStorageBuffer file_data_ref;
  StringInStorageBuffer file_ext;
  std::string debug() const;
};

struct FileDataStoreEntry {
  Guid guid;
  FileBlob file_data;
};
using FileDataStore = std::vector<FileDataStoreEntry>;

inline constexpr const char* kFileDataHeaderGuid = "{BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}";
inline constexpr const char* kFileDataFooterGuid = "{71FBA722-0F79-4A0B-BB13-899256426B24}";

ErrorOr<StringInStorageBuffer> parse_string_in_storage_buffer(Reader& reader);
ErrorOr<FileDataStoreObject> parse_file_data_store_object(Reader& reader);
// `large_count`: a 32-bit c_ref (node type 0x073) instead of one byte (0x072).
ErrorOr<ObjectDeclarationFileDataRefCount> parse_object_declaration_file_data_ref_count(Reader& reader,
                                                                                        bool large_count);
ErrorOr<FileBlob> resolve_file_data_reference(const std::string& reference, const std::string& extension,
                                              const FileDataStore* store);

}  // namespace tovrin::parser::desktop
