/*
 * Parses embedded file data and turns text references into the bytes they name. Store objects
 * yield a FileBlob that describes a range of the source, while declarations yield a reference
 * string and an extension. The resolver later matches that string against the FileDataStore, so
 * the store must be filled before references are resolved. Failures travel back through ErrorOr,
 * and lengths taken from the input are compared with the remaining bytes before they are used.
 */
#include "parser/onestore/desktop/file_structure/file_data.h"

#include <fmt/format.h>

#include "parser/log.h"
#include "parser/utils/utf16.h"

namespace tovrin::parser::desktop {

namespace {

bool starts_with(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace

std::string StringInStorageBuffer::debug() const {
  return fmt::format("StringInStorageBuffer {{ cch: {}, data: \"{}\" }}", cch, data);
}

std::string FileDataStoreObject::debug() const {
  return fmt::format("FileDataStoreObject {{ guid_header: {}, cb_length: {}, file_data: {}, guid_footer: {} }}",
                     guid_header.debug(), cb_length, file_data.debug(), guid_footer.debug());
}

std::string ObjectDeclarationFileDataRefCount::debug() const {
  return fmt::format(
      "ObjectDeclarationFileDataRefCount {{ oid: {}, jcid: {}, c_ref: {}, file_data_ref: {}, file_ext: {} }}",
      oid.debug(), jcid.text(), c_ref, file_data_ref.debug(), file_ext.debug());
}

// cch counts 16-bit units, so the byte length is twice that. Widening to 64 bits first matters:
// 0x80000000 doubled in 32 bits would be 0. The converted data may have a size that differs from
// cch.
ErrorOr<StringInStorageBuffer> parse_string_in_storage_buffer(Reader& reader) {
  StringInStorageBuffer text;
  text.cch = TOVRIN_TRY(reader.read_u32());
  const std::uint64_t length = std::uint64_t{text.cch} * 2;
  if (reader.remaining() < length) return eof_error();
  SharedBytes bytes = TOVRIN_TRY(reader.read_bytes(length));
  text.data = TOVRIN_TRY(utf16_bytes_to_string(bytes.span()));
  return text;
}

// Both GUIDs are compared after the whole object is read, so truncated input reports end of data
// and not a GUID mismatch.
ErrorOr<FileDataStoreObject> parse_file_data_store_object(Reader& reader) {
  const std::uint64_t start = reader.remaining();
  FileDataStoreObject object;
  object.guid_header = TOVRIN_TRY(reader.read_guid());
  object.cb_length = TOVRIN_TRY(reader.read_u64());
  object._unused = TOVRIN_TRY(reader.read_u32());
  object._reserved = TOVRIN_TRY(reader.read_u64());
  if (reader.remaining() < object.cb_length) return eof_error();
  // Takes the position before the advance below, while the reader still stands at the first data
  // byte.
  object.file_data = FileBlob{reader.source(), reader.position(), object.cb_length};
  TOVRIN_TRY(reader.advance(object.cb_length));
  const std::uint64_t consumed = start - reader.remaining();
  // Pads to a multiple of 8 counted from the object's start: 36 header bytes plus 5 of data make
  // 41, so 7 are skipped. The outer remainder turns 8 into 0 when the count already fits.
  const std::uint64_t padding = (8 - consumed % 8) % 8;
  if (reader.remaining() < padding) return eof_error();
  TOVRIN_TRY(reader.advance(padding));
  object.guid_footer = TOVRIN_TRY(reader.read_guid());
  if (object.guid_header != guid_constant(kFileDataHeaderGuid))
    return validation_error(fmt::format("Failed to validate: guid_header == {}", kFileDataHeaderGuid));
  if (object.guid_footer != guid_constant(kFileDataFooterGuid))
    return validation_error(fmt::format("Failed to validate: guid_footer == {}", kFileDataFooterGuid));
  return object;
}

// The object id and the jcid must take 8 bytes together, which is checked before the count, whose
// width depends on large_count.
ErrorOr<ObjectDeclarationFileDataRefCount> parse_object_declaration_file_data_ref_count(Reader& reader,
                                                                                        bool large_count) {
  const std::uint64_t start = reader.remaining();
  ObjectDeclarationFileDataRefCount decl;
  decl.oid = TOVRIN_TRY(reader.read_compact_id());
  decl.jcid = JcId{TOVRIN_TRY(reader.read_u32())};
  if (start - reader.remaining() != 8)
    return validation_error(fmt::format("Field offset mismatch: expected {}, got {}", 8, start - reader.remaining()));
  decl.c_ref = large_count ? TOVRIN_TRY(reader.read_u32()) : TOVRIN_TRY(reader.read_u8());
  decl.file_data_ref = TOVRIN_TRY(parse_string_in_storage_buffer(reader));
  decl.file_ext = TOVRIN_TRY(parse_string_in_storage_buffer(reader));
  const std::string& d = decl.file_data_ref.data;
  // Accepts the same three prefixes that resolve_file_data_reference tells apart.
  if (!starts_with(d, "<file>") && !starts_with(d, "<ifndf>") && !starts_with(d, "<invfdo>"))
    return validation_error(
        "Failed to validate: file_data_ref.data starts with \"<file>\", \"<ifndf>\" or \"<invfdo>\"");
  return decl;
}

// The prefix selects the outcome, but a null store fails first, even for "<invfdo>", which needs
// no lookup.
ErrorOr<FileBlob> resolve_file_data_reference(const std::string& reference, const std::string& extension,
                                              const FileDataStore* store) {
  if (!store) return resolution_error("file_data reference has not been loaded" + TOVRIN_HERE);
  if (starts_with(reference, "<ifndf>")) {
    // Seven is the length of "<ifndf>"; the rest must parse as a GUID.
    std::string rest = reference.substr(7);
    Guid guid = TOVRIN_TRY(guid_from_text(rest));
    // A linear search in which the first entry wins if a GUID occurs twice.
    for (const auto& entry : *store)
      if (entry.guid == guid) return entry.file_data;
    return resolution_error(fmt::format("File not found with ID {}", rest) + TOVRIN_HERE);
  }
  if (starts_with(reference, "<file>"))
    return resolution_error(
        fmt::format("Not supported: Loading an attachment from a file: {} (ext: {})", reference, extension) +
        TOVRIN_HERE);
  // Succeeds with an empty blob and a warning, so one invalid attachment does not end the import
  // here.
  if (starts_with(reference, "<invfdo>")) {
    log_warning(fmt::format("Attempted to load an invalid {} file. Importing an empty file.", extension));
    return empty_file_blob();
  }
  return resolution_error(fmt::format("Failed to resolve file reference: {} (ext: {})", reference, extension) +
                          TOVRIN_HERE);
}

}  // namespace tovrin::parser::desktop
