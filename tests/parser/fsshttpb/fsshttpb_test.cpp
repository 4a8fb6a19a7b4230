// The FSSHTTPB layer: stream object headers, compact encodings, the data element package and
// the alternative packaging header.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "parser/fsshttpb/data/compact_u64.h"
#include "parser/fsshttpb/data/data_element.h"
#include "parser/fsshttpb/data/stream_object.h"
#include "parser/fsshttpb/packaging.h"
#include "parser/support/bytes_builder.h"

namespace tovrin::parser::fsshttpb {
namespace {

using packaged_test::Bytes;
using packaged_test::ByteWriter;

constexpr const char* kG1 = "7B5C52E4-D88C-4DA7-AEB1-5378D02996D3";
constexpr const char* kG2 = "43FF2FA1-EFD9-4C76-9EE2-10EA5722765F";

std::string message_of(const Error& error) { return error.message(); }

TEST(StreamObjectTest, StartHeaders) {
  // Little-endian 0x200C: the low two bits are 0 for a 16-bit start header, bit 2 is the compound
  // flag, the next six bits give type 1, and 0x200C >> 9 gives length 16.
  Reader r16 = reader_from_bytes({0x0C, 0x20});
  auto h16 = read_stream_object_start(r16);
  ASSERT_FALSE(h16.is_error());
  EXPECT_EQ(h16->object_type, StreamObjectType::DataElement);
  EXPECT_TRUE(h16->compound);
  EXPECT_EQ(h16->length, 16u);
  EXPECT_EQ(r16.remaining(), 0u);

  // 32-bit header of type 0x7A whose length field holds the large-length escape.
  Reader r32 = reader_from_bytes({0xD2, 0x03, 0xFE, 0xFF, 0x02, 0x01});
  // The first four bytes are 0xFFFE03D2: low bits 2 mark a 32-bit header, the type field is 0x7A
  // and the 15-bit length is 0x7FFF, the escape. The real length follows as a compact integer:
  // 0x0102 >> 2 = 64.
  auto h32 = read_stream_object_start(r32);
  ASSERT_FALSE(h32.is_error());
  EXPECT_EQ(h32->object_type, StreamObjectType::OneNotePackaging);
  EXPECT_FALSE(h32->compound);
  EXPECT_EQ(h32->length, 64u);
  EXPECT_EQ(r32.remaining(), 0u);
}

TEST(StreamObjectTest, EndHeadersOfEachType) {
  struct Case {
    Bytes bytes;
    StreamObjectType type;
    bool sixteen;
  };
  // An end header keeps its kind in the low two bits, 1 for one byte and 3 for two, and the type
  // above them. So 0x75 >> 2 is 0x1D, and 0xE7 0x01 read as 0x01E7 >> 2 is 0x79.
  for (const Case& c :
       {Case{{0x05}, StreamObjectType::DataElement, false}, Case{{0x55}, StreamObjectType::DataElementPackage, false},
        Case{{0x75}, StreamObjectType::ObjectGroupDeclarations, false},
        Case{{0x79}, StreamObjectType::ObjectGroupData, false},
        Case{{0xE7, 0x01}, StreamObjectType::ObjectGroupMetadataDeclarations, true},
        Case{{0xEB, 0x01}, StreamObjectType::OneNotePackaging, true}}) {
    Reader reader = reader_from_bytes(c.bytes);
    if (c.sixteen) {
      // The peek must leave the reader where it was, otherwise the read after it would find no
      // bytes and fail.
      EXPECT_TRUE(peek_stream_object_end_16(reader, c.type));
      EXPECT_FALSE(read_stream_object_end_16(reader, c.type).is_error());
    } else {
      EXPECT_TRUE(peek_stream_object_end_8(reader, c.type));
      EXPECT_FALSE(read_stream_object_end_8(reader, c.type).is_error());
    }
    EXPECT_EQ(reader.remaining(), 0u);
  }
}

TEST(StreamObjectTest, MalformedHeadersNameTheFault) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  // The unknown type needs both bytes: 0x3F << 3 is 0x1F8, of which the cast keeps 0xF8 and the
  // second byte supplies the top bit. In the first row the message quotes 5, although the low two
  // bits of 0x05 alone are 1.
  const Case cases[] = {
      {"start where an end byte stands", {0x05}, "Malformed FSSHTTPB data: unexpected object header type: 5"},
      {"unknown 16-bit type",
       {static_cast<std::uint8_t>(0x3F << 3), 0x01},
       "Malformed FSSHTTPB data: invalid object type: 0x3f"},
      {"header type 3", {0x03}, "Malformed FSSHTTPB data: unexpected object header type: 3"},
  };
  for (const Case& c : cases) {
    Reader reader = reader_from_bytes(c.bytes);
    auto result = read_stream_object_start(reader);
    ASSERT_TRUE(result.is_error()) << c.what;
    EXPECT_EQ(message_of(result.error()), c.message) << c.what;
  }

  // 0x75 is a well-formed end byte for type 0x1D, while 0x1E was asked for. The message reports
  // the type found, in hex without a prefix, not the one expected.
  Reader wrong_end = reader_from_bytes({0x75});
  auto end = read_stream_object_end_8(wrong_end, StreamObjectType::ObjectGroupData);
  ASSERT_TRUE(end.is_error());
  EXPECT_EQ(message_of(end.error()), "Malformed FSSHTTPB data: unexpected object type: 1d");

  // Four bytes are supplied so that the header kind decides the result and not a short input. The
  // low two bits of 0x0C are 0, where a 32-bit header has 2.
  Reader wrong_bits = reader_from_bytes({0x0C, 0x20, 0x00, 0x00});
  auto not32 = read_stream_object_start_32(wrong_bits);
  ASSERT_TRUE(not32.is_error());
  EXPECT_EQ(message_of(not32.error()), "Malformed FSSHTTPB data: unexpected object header type for 32 bit header: 0x0");
}

TEST(CompactIntegerTest, AllForms) {
  struct Case {
    Bytes bytes;
    std::uint64_t value;
  };
  // The position of the lowest set bit in the first byte tells the width, and the value sits above
  // it. 0x03 >> 1 is 1; 0x02 0x01 is 0x0102 >> 2 = 64; with 0x40 seven bytes are shifted right by
  // 7, so bit 55 becomes bit 48. 0x80 carries no value bits itself and is followed by a full
  // eight-byte integer.
  const Case cases[] = {
      {{0x00}, 0},
      {{0x03}, 1},
      {{0xFF}, 127},
      {{0x02, 0x01}, 64},
      {{0x04, 0x00, 0x00}, 0},
      {{0x80, 0x01, 0, 0, 0, 0, 0, 0, 0}, 1},
      {{0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ~std::uint64_t{0}},
      {{0x40, 0, 0, 0, 0, 0, 0x80}, std::uint64_t{1} << 48},
  };
  for (const Case& c : cases) {
    Reader reader = reader_from_bytes(c.bytes);
    auto value = read_compact_u64(reader);
    ASSERT_FALSE(value.is_error());
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(reader.remaining(), 0u);
  }
  // 0x80 promises eight more bytes and only three follow. The failed read must consume nothing,
  // not even the first byte, so all four remain.
  Reader short_form = reader_from_bytes({0x80, 1, 2, 3});
  auto eof = read_compact_u64(short_form);
  ASSERT_TRUE(eof.is_error());
  EXPECT_EQ(eof.error().kind, ErrorKind::UnexpectedEof);
  EXPECT_EQ(short_form.remaining(), 4u);
}

TEST(CompactIntegerTest, ExtendedGuidForms) {
  Guid g = packaged_test::guid_of(kG1);
  struct Case {
    Bytes prefix;
    std::uint32_t value;
  };
  // As with the compact integers, the lowest set bit selects the form and the value lies above it:
  // 0x0C >> 3 = 1, 0x0160 >> 6 = 5 and 0x02C0 >> 7 = 5. The 0x80 form stores a plain little-endian
  // 32-bit value after the marker byte.
  const Case cases[] = {
      {{0x0C}, 1},               // 5-bit form
      {{0x20 | 0x40, 0x01}, 5},  // 10-bit form: 1 | 1 << 2
      {{0xC0, 0x02, 0x00}, 5},   // 17-bit form: 1 | 2 << 1
      {{0x80, 0x78, 0x56, 0x34, 0x12}, 0x12345678},
  };
  for (const Case& c : cases) {
    ByteWriter w;
    // The GUID comes after the value in each of the non-nil forms, so a wrong prefix width would
    // also garble the GUID and the remaining count.
    w.raw(c.prefix).guid(g);
    Reader reader = reader_from_bytes(w.out);
    auto id = read_compact_ex_guid(reader);
    ASSERT_FALSE(id.is_error()) << id.error().message();
    EXPECT_EQ(id->value, c.value);
    EXPECT_EQ(id->guid, g);
    EXPECT_EQ(reader.remaining(), 0u);
  }
  // A zero byte is the whole nil id, with no GUID behind it; the 0xAA after it must stay unread.
  Reader null = reader_from_bytes({0x00, 0xAA});
  auto nil = read_compact_ex_guid(null);
  ASSERT_FALSE(nil.is_error());
  EXPECT_TRUE(nil->is_nil());
  EXPECT_EQ(null.remaining(), 1u);

  // The message prints the byte in binary without leading zeros, hence "1" for 0x01. 0xFF fails
  // too, because its lowest set bit selects no known form.
  for (auto [byte, digits] : {std::pair<std::uint8_t, const char*>{0x01, "1"}, {0xFF, "11111111"}}) {
    Reader bad = reader_from_bytes({byte});
    auto error = read_compact_ex_guid(bad);
    ASSERT_TRUE(error.is_error());
    EXPECT_EQ(error.error().kind, ErrorKind::MalformedData);
    EXPECT_EQ(message_of(error.error()), std::string("Malformed data: unexpected ExGuid first byte: ") + digits);
  }
}

TEST(CompactIntegerTest, ArraysAndSerialNumbers) {
  Guid g = packaged_test::guid_of(kG1);
  // A count far beyond the data fails at the end of the data without reserving for it.
  ByteWriter w;
  // The 0x80 form is used to carry a count of 2^60. Both ids present are well formed, so the
  // failure comes from looking for a third.
  w.u8(0x80).u64(std::uint64_t{1} << 60).ex_guid({g, 1}).ex_guid({g, 2});
  Reader reader = reader_from_bytes(w.out);
  auto array = read_compact_ex_guid_array(reader);
  ASSERT_TRUE(array.is_error());
  EXPECT_EQ(array.error().kind, ErrorKind::UnexpectedEof);

  ByteWriter cells;
  // The second cell id starts with a nil id, which is much shorter than a full one. Checking the
  // value 3 behind it shows that the reader stays aligned over mixed forms.
  cells.compact(2).cell_id({{g, 1}, {g, 2}}).cell_id({{}, {g, 3}});
  Reader cell_reader = reader_from_bytes(cells.out);
  auto cell_ids = read_cell_id_array(cell_reader);
  ASSERT_FALSE(cell_ids.is_error());
  ASSERT_EQ(cell_ids->size(), 2u);
  EXPECT_EQ((*cell_ids)[1].second.value, 3u);

  // Any non-zero first byte is followed by a GUID and a serial, like the standard's 0x80.
  ByteWriter serial;
  serial.u8(0x01).guid(g).u64(42);
  Reader serial_reader = reader_from_bytes(serial.out);
  auto number = read_serial_number(serial_reader);
  ASSERT_FALSE(number.is_error());
  EXPECT_EQ(number->guid, g);
  EXPECT_EQ(number->serial, 42u);
}

// A data element: start header, id, serial, type, then the body the caller appends.
ByteWriter& element(ByteWriter& w, const ExGuid& id, std::uint64_t type) {
  // The element is left open: callers append the body and, for a complete element, end8(0x01).
  // Tests of early faults omit the end, since parsing stops before it would matter.
  return w.start16(0x01, true).ex_guid(id).null_serial().compact(type);
}

// Wraps the elements in a package: start header 0x15, one padding byte that must be zero, the body
// and the one-byte end. The reader is local, so a test that needs to compare byte sources has to
// build its own.
ErrorOr<DataElementPackage> read_package(const Bytes& body) {
  ByteWriter w;
  w.start16(0x15, true).u8(0).raw(body).end8(0x15);
  Reader reader = reader_from_bytes(w.out);
  return read_data_element_package(reader);
}

TEST(DataElementPackageTest, EmptyPackageAndPadding) {
  auto empty = read_package({});
  ASSERT_FALSE(empty.is_error());
  EXPECT_TRUE(empty->storage_indexes.empty());
  EXPECT_TRUE(empty->object_groups.empty());
  EXPECT_TRUE(empty->object_data_blobs.empty());

  // 0x00A8 >> 3 is type 0x15, so the header is accepted as a package and the following 0x01 lands
  // on the padding byte.
  Reader padded = reader_from_bytes({0xA8, 0x00, 0x01, 0x55});
  auto bad = read_data_element_package(padded);
  ASSERT_TRUE(bad.is_error());
  EXPECT_EQ(message_of(bad.error()), "Malformed FSSHTTPB data: invalid padding byte");
}

TEST(DataElementPackageTest, ElementTypesOutsideTheSetAreRefused) {
  // The type is checked before any body is read, so the elements need neither a body nor an end.
  // The message prints it in upper-case hex without padding.
  for (auto [type, digits] : {std::pair<std::uint64_t, const char*>{7, "7"}, {0x1F, "1F"}}) {
    ByteWriter w;
    element(w, packaged_test::ex(kG1, 1), type);
    auto result = read_package(w.out);
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(message_of(result.error()), std::string("Malformed FSSHTTPB data: invalid element type: 0x") + digits);
  }
}

TEST(DataElementPackageTest, LaterElementReplacesEarlierOfSameKindOnly) {
  ExGuid id = packaged_test::ex(kG1, 7);
  ByteWriter w;
  // Two storage manifests (type 2) share one id and differ only in their schema GUID, so the GUID
  // that survives tells which of them was kept.
  element(w, id, 2).start16(0x0C).guid(packaged_test::guid_of(kG1)).end8(0x01);
  element(w, id, 2).start16(0x0C).guid(packaged_test::guid_of(kG2)).end8(0x01);
  // Same id again under types 4 and 1. Each kind has its own table, so these must neither replace
  // the storage manifest nor each other.
  element(w, id, 4).start16(0x1A).ex_guid(packaged_test::ex(kG2, 1)).ex_guid({}).end8(0x01);
  element(w, id, 1).end8(0x01);  // a storage index without entries
  auto package = read_package(w.out);
  ASSERT_FALSE(package.is_error()) << package.error().message();
  ASSERT_EQ(package->storage_manifests.size(), 1u);
  // kG2 was written second, so the later element has won; keeping the first would give kG1.
  EXPECT_EQ(package->storage_manifests.find(id)->schema_id, packaged_test::guid_of(kG2));
  EXPECT_TRUE(package->revision_manifests.contains(id));
  const StorageIndex* index = package->storage_indexes.find(id);
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(index->cell_mappings.empty());
  EXPECT_TRUE(index->manifest_mappings.empty());
}

TEST(DataElementPackageTest, ObjectGroupWithMetadataAndData) {
  ExGuid object = packaged_test::ex(kG2, 3);
  ByteWriter w;
  element(w, packaged_test::ex(kG1, 1), 5);
  // One object declaration: the object id, then partition id 1, which the last assertion reads
  // back, then 2, equal to the size of the payload written further down, and two zero counts.
  w.start16(0x1D, true).start16(0x18).ex_guid(object).compact(1).compact(2).compact(0).compact(0).end8(0x1D);
  // The metadata block is optional between declarations and data. Types 0x79 and 0x78 exceed the
  // six type bits of a 16-bit start header, so they need 32-bit ones, and the block closes with a
  // two-byte end.
  w.start32(0x79, true);
  w.start32(0x78).compact(1);
  w.start32(0x78).compact(4);
  w.end16(0x79);
  // The data entry holds two empty id arrays, then the length 2 and the two payload bytes. Entries
  // carry no object id here; they are held in a list parallel to the declarations.
  w.start16(0x1E, true).start16(0x16).compact(0).compact(0).compact(2).u8(0xAB).u8(0xCD).end8(0x1E);
  w.end8(0x01);
  auto package = read_package(w.out);
  ASSERT_FALSE(package.is_error()) << package.error().message();
  const ObjectGroup* group = package->object_groups.find(packaged_test::ex(kG1, 1));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->metadata, (std::vector<std::uint8_t>{1, 4}));
  ASSERT_EQ(group->objects.size(), 1u);
  // std::get throws if the entry is held as another alternative, so this checks its kind as well
  // as its bytes. The size check above must come first.
  EXPECT_EQ(std::get<ObjectDataEntry>(group->objects[0]).data, (Bytes{0xAB, 0xCD}));
  EXPECT_EQ(declaration_partition_id(group->declarations[0]), 1u);
}

TEST(DataElementPackageTest, ObjectGroupFaults) {
  struct Case {
    const char* what;
    // Appends whatever follows the element header, so each case can stop at the exact place where
    // its fault lies.
    std::function<void(ByteWriter&)> body;
    std::string message;
  };
  // The first case has an empty declaration list and a change frequency of 5, just past the 4
  // accepted above. The second puts a data entry (0x16) where a declaration belongs; its message
  // shows the type in hex, so 16 means 0x16.
  const Case cases[] = {
      {"change frequency 5",
       [](ByteWriter& w) { w.start16(0x1D, true).end8(0x1D).start32(0x79, true).start32(0x78).compact(5).end16(0x79); },
       "Malformed FSSHTTPB data: unexpected change frequency: 5"},
      {"data entry among declarations", [](ByteWriter& w) { w.start16(0x1D, true).start16(0x16); },
       "Malformed FSSHTTPB data: unexpected object type: 16"},
  };
  for (const Case& c : cases) {
    ByteWriter w;
    element(w, packaged_test::ex(kG1, 1), 5);
    c.body(w);
    auto result = read_package(w.out);
    ASSERT_TRUE(result.is_error()) << c.what;
    EXPECT_EQ(message_of(result.error()), c.message) << c.what;
  }
}

TEST(DataElementPackageTest, BlobSharesTheFileBytes) {
  ByteWriter w;
  w.start16(0x15, true).u8(0);
  element(w, packaged_test::ex(kG1, 9), 0x0A).start16(0x02).compact(3).u8('a').u8('b').u8('c').end8(0x01);
  w.end8(0x15);
  // The reader is built here instead of through read_package because its source is needed for the
  // comparison below.
  Reader reader = reader_from_bytes(w.out);
  auto package = read_data_element_package(reader);
  ASSERT_FALSE(package.is_error()) << package.error().message();
  const FileBlob* blob = package->object_data_blobs.find(packaged_test::ex(kG1, 9));
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->length, 3u);
  // Pointer equality is the point of the test: the blob must refer to the reader's own source and
  // not to a copy of the bytes.
  EXPECT_EQ(blob->source.get(), reader.source().get());
  auto bytes = blob->open_reader()->read_to_end();
  ASSERT_FALSE(bytes.is_error());
  EXPECT_EQ(*bytes, (Bytes{'a', 'b', 'c'}));

  ByteWriter too_long;
  // The blob claims 100 bytes but only 'a' and the package's end byte follow. The error must come
  // while the package is parsed, not later when someone opens the blob.
  element(too_long, packaged_test::ex(kG1, 9), 0x0A).start16(0x02).compact(100).u8('a');
  auto eof = read_package(too_long.out);
  ASSERT_TRUE(eof.is_error());
  EXPECT_EQ(eof.error().kind, ErrorKind::UnexpectedEof);
}

TEST(DataElementPackageTest, FragmentCarriesItsChunkBytes) {
  ByteWriter w;
  // 0x6A does not fit a 16-bit start header, hence start32. The three numbers are the full size
  // 10, the chunk offset 2 and the chunk length 3.
  element(w, packaged_test::ex(kG1, 4), 6)
      .start32(0x6A)
      .ex_guid(packaged_test::ex(kG2, 1))
      .compact(10)
      .compact(2)
      .compact(3);
  w.u8(1).u8(2).u8(3).end8(0x01);
  auto package = read_package(w.out);
  ASSERT_FALSE(package.is_error()) << package.error().message();
  const DataElementFragment* fragment = package->data_element_fragments.find(packaged_test::ex(kG1, 4));
  ASSERT_NE(fragment, nullptr);
  // Size and data length differ on purpose: size describes the whole element being split, while
  // data holds just this chunk, so 3 bytes and not 10.
  EXPECT_EQ(fragment->size, 10u);
  EXPECT_EQ(fragment->data, (Bytes{1, 2, 3}));
}

Bytes packaging_bytes(std::uint32_t padding, const Bytes& trailer = {}) {
  ByteWriter w;
  // Four GUIDs of 16 bytes fill offsets 0 to 63: the file type first, the format GUID last at 48.
  // The padding word takes 64 to 67. The tests below cut and patch at these offsets, so a change
  // of layout here must be carried over to them.
  w.guid(packaged_test::guid_of(kG1))
      .guid(packaged_test::guid_of(kG2))
      .guid({})
      .guid(packaged_test::guid_of(kPackagingFormatGuid));
  w.u32(padding).start32(0x7A, true).ex_guid(packaged_test::ex(kG1, 1)).guid(packaged_test::guid_of(kG2));
  // The smallest valid package, with no elements, followed by the two-byte end of the packaging
  // object. The trailer lies outside that structure.
  w.start16(0x15, true).u8(0).end8(0x15).end16(0x7A).raw(trailer);
  return w.out;
}

TEST(PackagingTest, HeaderAndTrailingData) {
  Reader reader = reader_from_bytes(packaging_bytes(0, {0xDE, 0xAD}));
  auto packaging = parse_packaging(reader);
  ASSERT_FALSE(packaging.is_error()) << packaging.error().message();
  EXPECT_EQ(packaging->storage_index, packaged_test::ex(kG1, 1));
  EXPECT_EQ(packaging->file_type, packaged_test::guid_of(kG1));
  EXPECT_EQ(reader.remaining(), 2u);  // trailing bytes are left alone

  Reader padded = reader_from_bytes(packaging_bytes(1));
  auto bad = parse_packaging(padded);
  ASSERT_TRUE(bad.is_error());
  EXPECT_EQ(message_of(bad.error()), "Malformed FSSHTTPB data: invalid padding data");

  Bytes truncated = packaging_bytes(0);
  // 66 bytes keep all four GUIDs but cut the four-byte padding word in half, so the format check
  // passes and the next read runs out of data.
  truncated.resize(66);
  Reader short_reader = reader_from_bytes(truncated);
  auto eof = parse_packaging(short_reader);
  ASSERT_TRUE(eof.is_error());
  EXPECT_EQ(eof.error().kind, ErrorKind::UnexpectedEof);

  Bytes wrong_format = packaging_bytes(0);
  ByteWriter fmt_guid;
  fmt_guid.guid(packaged_test::guid_of(kG2));
  // Offset 48 is three GUIDs of 16 bytes, so this overwrites the format GUID and nothing else. The
  // resulting message belongs to the OneStore family, not to FSSHTTPB.
  std::copy(fmt_guid.out.begin(), fmt_guid.out.end(), wrong_format.begin() + 48);
  Reader wrong = reader_from_bytes(wrong_format);
  auto unknown = parse_packaging(wrong);
  ASSERT_TRUE(unknown.is_error());
  EXPECT_EQ(message_of(unknown.error()),
            "Malformed OneStore data: unknown file format: {43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}");
}

}  // namespace
}  // namespace tovrin::parser::fsshttpb
