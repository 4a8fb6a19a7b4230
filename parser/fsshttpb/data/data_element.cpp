/*
 * Parses a package of data elements into maps keyed by element id, one map for each element type.
 * read_data_element_package reads the outer frame and the start of each element, and the type
 * number then picks the reader for the content. That reader must also consume the closing
 * DataElement end, because the package loop expects to stand at the next element or at the
 * package's end. All readers share one Reader and take their fields in stream order. The first
 * error ends the whole package, and no partial result is returned.
 */
#include "parser/fsshttpb/data/data_element.h"

#include <fmt/format.h>

#include "parser/fsshttpb/data/stream_object.h"

namespace tovrin::parser::fsshttpb {
namespace {

using T = StreamObjectType;

Error malformed(std::string message) { return make_error(ErrorKind::MalformedFssHttpBData, std::move(message)); }

// The three kinds of mapping may come in any order until the end marker. Manifest mappings are
// kept as a list in stream order, duplicates included, while cell and revision mappings are keyed,
// so a later one with the same key replaces the earlier one.
ErrorOr<StorageIndex> read_storage_index(Reader& reader) {
  StorageIndex index;
  while (!peek_stream_object_end_8(reader, T::DataElement)) {
    auto header = TOVRIN_TRY(read_stream_object_start_16(reader));
    switch (header.object_type) {
      case T::StorageIndexManifestMapping: {
        ExGuid mapping_id = TOVRIN_TRY(read_compact_ex_guid(reader));
        SerialNumber serial = TOVRIN_TRY(read_serial_number(reader));
        index.manifest_mappings.push_back({mapping_id, serial});
        break;
      }
      case T::StorageIndexCellMapping: {
        CellId cell_id = TOVRIN_TRY(read_cell_id(reader));
        ExGuid mapping_id = TOVRIN_TRY(read_compact_ex_guid(reader));
        SerialNumber serial = TOVRIN_TRY(read_serial_number(reader));
        index.cell_mappings.insert_or_assign(cell_id, {cell_id, mapping_id, serial});
        break;
      }
      case T::StorageIndexRevisionMapping: {
        ExGuid revision_id = TOVRIN_TRY(read_compact_ex_guid(reader));
        ExGuid mapping_id = TOVRIN_TRY(read_compact_ex_guid(reader));
        SerialNumber serial = TOVRIN_TRY(read_serial_number(reader));
        index.revision_mappings.insert_or_assign(revision_id, {mapping_id, serial});
        break;
      }
      // An object type that does not belong here is an error; it is not skipped.
      default: return unexpected_object_type(header.object_type);
    }
  }
  // The loop only peeked at the end marker, so it still has to be consumed here. The other loops
  // in these readers follow the same pattern.
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElement));
  return index;
}

// The schema id comes first and once; after it only roots are accepted. If a root id is repeated,
// its last cell id stays.
ErrorOr<StorageManifest> read_storage_manifest(Reader& reader) {
  StorageManifest manifest;
  TOVRIN_TRY(expect_stream_object_start_16(reader, T::StorageManifestSchema));
  manifest.schema_id = TOVRIN_TRY(reader.read_guid());
  while (!peek_stream_object_end_8(reader, T::DataElement)) {
    TOVRIN_TRY(expect_stream_object_start_16(reader, T::StorageManifestRoot));
    ExGuid root_id = TOVRIN_TRY(read_compact_ex_guid(reader));
    CellId cell_id = TOVRIN_TRY(read_cell_id(reader));
    manifest.roots.insert_or_assign(root_id, cell_id);
  }
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElement));
  return manifest;
}

// Holds exactly one revision id, so there is no loop: the element's end must follow directly.
ErrorOr<ExGuid> read_cell_manifest(Reader& reader) {
  TOVRIN_TRY(expect_stream_object_start_16(reader, T::CellManifestCurrentRevision));
  ExGuid current = TOVRIN_TRY(read_compact_ex_guid(reader));
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElement));
  return current;
}

// The revision's own id comes before the id of its base; both are plain extended GUIDs, so
// swapping the two reads would go unnoticed here. Roots and group references may be mixed in the
// stream, and each list keeps its own order.
ErrorOr<RevisionManifest> read_revision_manifest(Reader& reader) {
  RevisionManifest manifest;
  TOVRIN_TRY(expect_stream_object_start_16(reader, T::RevisionManifest));
  manifest.rev_id = TOVRIN_TRY(read_compact_ex_guid(reader));
  manifest.base_rev_id = TOVRIN_TRY(read_compact_ex_guid(reader));
  while (!peek_stream_object_end_8(reader, T::DataElement)) {
    auto header = TOVRIN_TRY(read_stream_object_start_16(reader));
    switch (header.object_type) {
      case T::RevisionManifestRoot: {
        ExGuid root_id = TOVRIN_TRY(read_compact_ex_guid(reader));
        ExGuid object_id = TOVRIN_TRY(read_compact_ex_guid(reader));
        manifest.root_declares.push_back({root_id, object_id});
        break;
      }
      case T::RevisionManifestGroupReference:
        manifest.group_references.push_back(TOVRIN_TRY(read_compact_ex_guid(reader)));
        break;
      default: return unexpected_object_type(header.object_type);
    }
  }
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElement));
  return manifest;
}

// The two forms differ in their middle fields: an object states its data size, while a blob names
// the blob that holds its data. Both carry an object id and a partition id, which the two visiting
// functions further down rely on.
ErrorOr<ObjectGroupDeclaration> read_declaration(Reader& reader) {
  auto header = TOVRIN_TRY(read_stream_object_start(reader));
  switch (header.object_type) {
    case T::ObjectGroupObjectDeclaration: {
      ObjectDeclaration d;
      d.object_id = TOVRIN_TRY(read_compact_ex_guid(reader));
      d.partition_id = TOVRIN_TRY(read_compact_u64(reader));
      d.data_size = TOVRIN_TRY(read_compact_u64(reader));
      d.object_ref_count = TOVRIN_TRY(read_compact_u64(reader));
      d.cell_ref_count = TOVRIN_TRY(read_compact_u64(reader));
      return ObjectGroupDeclaration{d};
    }
    case T::ObjectGroupBlobDeclaration: {
      BlobDeclaration d;
      d.object_id = TOVRIN_TRY(read_compact_ex_guid(reader));
      d.blob_id = TOVRIN_TRY(read_compact_ex_guid(reader));
      d.partition_id = TOVRIN_TRY(read_compact_u64(reader));
      d.object_ref_count = TOVRIN_TRY(read_compact_u64(reader));
      d.cell_ref_count = TOVRIN_TRY(read_compact_u64(reader));
      return ObjectGroupDeclaration{d};
    }
    default: return unexpected_object_type(header.object_type);
  }
}

// Every form starts with its object references and cell references. What follows depends on the
// type: the bytes themselves, only their size, or the id of a blob.
ErrorOr<ObjectGroupDataEntry> read_data_entry(Reader& reader) {
  auto header = TOVRIN_TRY(read_stream_object_start(reader));
  switch (header.object_type) {
    case T::ObjectGroupObjectData: {
      ObjectDataEntry e;
      e.object_refs = TOVRIN_TRY(read_compact_ex_guid_array(reader));
      e.cell_refs = TOVRIN_TRY(read_cell_id_array(reader));
      std::uint64_t size = TOVRIN_TRY(read_compact_u64(reader));
      // The length comes just before the bytes. They are put in a vector, so the entry owns its
      // data.
      e.data = TOVRIN_TRY(reader.read_bytes(size)).to_vector();
      return ObjectGroupDataEntry{std::move(e)};
    }
    case T::ObjectGroupObjectExcluded: {
      ObjectExcludedEntry e;
      e.object_refs = TOVRIN_TRY(read_compact_ex_guid_array(reader));
      e.cell_refs = TOVRIN_TRY(read_cell_id_array(reader));
      // For an excluded object only the size is stored, so no data bytes are read after it.
      e.size = TOVRIN_TRY(read_compact_u64(reader));
      return ObjectGroupDataEntry{std::move(e)};
    }
    case T::ObjectGroupBlobReference: {
      BlobReferenceEntry e;
      e.object_refs = TOVRIN_TRY(read_compact_ex_guid_array(reader));
      e.cell_refs = TOVRIN_TRY(read_cell_id_array(reader));
      e.blob_id = TOVRIN_TRY(read_compact_ex_guid(reader));
      return ObjectGroupDataEntry{std::move(e)};
    }
    default: return unexpected_object_type(header.object_type);
  }
}

// Reads the declarations, then optional metadata, then the data. Declarations, metadata and
// objects are each stored in stream order, so an item's position in its list is its position in
// the stream.
ErrorOr<ObjectGroup> read_object_group(Reader& reader) {
  ObjectGroup group;
  TOVRIN_TRY(expect_stream_object_start(reader, T::ObjectGroupDeclarations));
  while (!peek_stream_object_end_8(reader, T::ObjectGroupDeclarations))
    group.declarations.push_back(TOVRIN_TRY(read_declaration(reader)));
  TOVRIN_TRY(read_stream_object_end_8(reader, T::ObjectGroupDeclarations));

  // Whether metadata is present shows only once the next start has been read. That start is then
  // used up, so the type is tested on the header kept in next, and when metadata was there another
  // start is read to reach the data.
  auto next = TOVRIN_TRY(read_stream_object_start(reader));
  if (next.object_type == T::ObjectGroupMetadataDeclarations) {
    // The metadata block uses other marker sizes than its neighbours: 32-bit starts for its items
    // and a 16-bit end, where the declarations and the data close with an 8-bit one.
    while (!peek_stream_object_end_16(reader, T::ObjectGroupMetadataDeclarations)) {
      auto header = TOVRIN_TRY(read_stream_object_start_32(reader));
      if (header.object_type != T::ObjectGroupMetadata) return unexpected_object_type(header.object_type);
      std::uint64_t frequency = TOVRIN_TRY(read_compact_u64(reader));
      // Only 0 to 4 are accepted, which also means the cast to one byte below loses nothing.
      if (frequency >= 5) return malformed(fmt::format("unexpected change frequency: {}", frequency));
      group.metadata.push_back(static_cast<std::uint8_t>(frequency));
    }
    TOVRIN_TRY(read_stream_object_end_16(reader, T::ObjectGroupMetadataDeclarations));
    next = TOVRIN_TRY(read_stream_object_start(reader));
  }
  if (next.object_type != T::ObjectGroupData) return unexpected_object_type(next.object_type);

  while (!peek_stream_object_end_8(reader, T::ObjectGroupData))
    group.objects.push_back(TOVRIN_TRY(read_data_entry(reader)));
  // Two ends follow each other: the first closes the group's data, the second the data element
  // around it.
  TOVRIN_TRY(read_stream_object_end_8(reader, T::ObjectGroupData));
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElement));
  return group;
}

// The fragment's data is its file chunk's length in bytes, and like every data element it is
// closed by a data element end.
ErrorOr<DataElementFragment> read_data_element_fragment(Reader& reader) {
  DataElementFragment fragment;
  TOVRIN_TRY(expect_stream_object_start(reader, T::DataElementFragment));
  fragment.id = TOVRIN_TRY(read_compact_ex_guid(reader));
  fragment.size = TOVRIN_TRY(read_compact_u64(reader));
  fragment.chunk_start = TOVRIN_TRY(read_compact_u64(reader));
  fragment.chunk_length = TOVRIN_TRY(read_compact_u64(reader));
  // The number of bytes to read is the chunk's length and not the size field: with size 1000,
  // chunk start 400 and chunk length 100, 100 bytes are read.
  fragment.data = TOVRIN_TRY(reader.read_bytes(fragment.chunk_length)).to_vector();
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElement));
  return fragment;
}

ErrorOr<FileBlob> read_object_data_blob(Reader& reader) {
  TOVRIN_TRY(expect_stream_object_start(reader, T::ObjectDataBlob));
  std::uint64_t size = TOVRIN_TRY(read_compact_u64(reader));
  // The offset has to be taken before the reader moves on, since it marks the blob's first byte.
  // At position 120 with size 50, the blob covers bytes 120 to 169 and the end marker is read from
  // 170.
  std::uint64_t offset = reader.position();
  TOVRIN_TRY(reader.advance(size));  // checks the bytes are there; the blob shares them
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElement));
  return FileBlob{reader.source(), offset, size};
}

}  // namespace

// The lambda names its reference return type because a deduced one would copy the id and leave the
// function returning a reference to a temporary. The result points into the declaration and is
// valid only as long as that is.
const ExGuid& declaration_object_id(const ObjectGroupDeclaration& declaration) {
  return std::visit([](const auto& d) -> const ExGuid& { return d.object_id; }, declaration);
}

std::uint64_t declaration_partition_id(const ObjectGroupDeclaration& declaration) {
  return std::visit([](const auto& d) { return d.partition_id; }, declaration);
}

// A start marker and one zero byte come before the elements; any other value in that byte rejects
// the package.
ErrorOr<DataElementPackage> read_data_element_package(Reader& reader) {
  TOVRIN_TRY(expect_stream_object_start_16(reader, T::DataElementPackage));
  std::uint8_t reserved = TOVRIN_TRY(reader.read_u8());
  if (reserved != 0) return malformed("invalid padding byte");

  DataElementPackage package;
  while (!peek_stream_object_end_8(reader, T::DataElementPackage)) {
    TOVRIN_TRY(expect_stream_object_start_16(reader, T::DataElement));
    ExGuid id = TOVRIN_TRY(read_compact_ex_guid(reader));
    // The serial number is not kept, but it must be read to reach the type number behind it.
    TOVRIN_TRY(read_serial_number(reader));
    std::uint64_t type = TOVRIN_TRY(read_compact_u64(reader));
    // Each type has its own map, so equal ids replace one another only within one type, where the
    // last element wins. A new type needs a reader that also consumes the element's end. An
    // unknown number fails the package, since no reader here could find where that element stops.
    switch (type) {
      case 0x01: package.storage_indexes.insert_or_assign(id, TOVRIN_TRY(read_storage_index(reader))); break;
      case 0x02: package.storage_manifests.insert_or_assign(id, TOVRIN_TRY(read_storage_manifest(reader))); break;
      case 0x03: package.cell_manifests.insert_or_assign(id, TOVRIN_TRY(read_cell_manifest(reader))); break;
      case 0x04: package.revision_manifests.insert_or_assign(id, TOVRIN_TRY(read_revision_manifest(reader))); break;
      case 0x05: package.object_groups.insert_or_assign(id, TOVRIN_TRY(read_object_group(reader))); break;
      case 0x06:
        package.data_element_fragments.insert_or_assign(id, TOVRIN_TRY(read_data_element_fragment(reader)));
        break;
      case 0x0A: package.object_data_blobs.insert_or_assign(id, TOVRIN_TRY(read_object_data_blob(reader))); break;
      default: return malformed(fmt::format("invalid element type: 0x{:X}", type));
    }
  }
  TOVRIN_TRY(read_stream_object_end_8(reader, T::DataElementPackage));
  return package;
}

}  // namespace tovrin::parser::fsshttpb
