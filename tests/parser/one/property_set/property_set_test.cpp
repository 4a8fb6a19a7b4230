// Property sets and values read from small byte strings.
#include <gtest/gtest.h>

#include "parser/one/property/known_ids.h"
#include "parser/one/property_set/property_set.h"
#include "parser/support/onestore_writer.h"

namespace tovrin::parser {
namespace {

using test::ByteWriter;
using T = PropertyValue::Type;

// Bits 26 to 30 of an id are its type and bit 31 is the value of a Bool. 0x88001C04 has type 2
// with bit 31 set, so it reads as true without any data; 0x08001C04 has the same type and reads as
// false.
TEST(PropertySet, ValuesByType) {
  struct Case {
    std::uint32_t id;
    std::vector<std::uint8_t> data;
    T type;
    // The value itself for the integer types, 0 or 1 for Bool, the count read from the data for
    // lists of references, and 0 for a single reference, which takes no data bytes.
    std::uint64_t number;
  };
  // The integer rows fix the byte order, low byte first: {0x34, 0x12} gives 0x1234. The U32 row
  // sets its top bit, so a sign extension into the 64-bit number would show.
  const Case cases[] = {
      {0x04001C00, {}, T::Empty, 0},
      {0x88001C04, {}, T::Bool, 1},
      {0x08001C04, {}, T::Bool, 0},
      {0x0C001C03, {0x7F}, T::U8, 0x7F},
      {0x10001C0B, {0x34, 0x12}, T::U16, 0x1234},
      {0x14001C01, {1, 0, 0, 0x80}, T::U32, 0x80000001},
      {0x18001C65, {1, 2, 3, 4, 5, 6, 7, 8}, T::U64, 0x0807060504030201},
      {0x20001C3F, {}, T::ObjectId, 0},
      {0x24001C1F, {3, 0, 0, 0}, T::ObjectIds, 3},
      {0x28000001, {}, T::ObjectSpaceId, 0},
      {0x2C001D63, {2, 0, 0, 0}, T::ObjectSpaceIds, 2},
      {0x30000001, {}, T::ContextId, 0},
      {0x3400347B, {1, 0, 0, 0}, T::ContextIds, 1},
  };
  for (const auto& c : cases) {
    ByteWriter w;
    w.u16(1).u32(c.id).raw(c.data);
    Reader r = reader_from_bytes(w.bytes);
    auto set = parse_property_set(r);
    ASSERT_FALSE(set.is_error()) << std::hex << c.id << " " << set.error().message();
    ASSERT_EQ(set->values.size(), 1u);
    // The key keeps only the low 26 bits, so the type and the Bool bit are gone from it:
    // 0x88001C04 is stored under 0x1C04.
    EXPECT_EQ(set->values[0].first, c.id & 0x3FFFFFF);
    EXPECT_EQ(set->values[0].second.type, c.type) << std::hex << c.id;
    EXPECT_EQ(set->values[0].second.number, c.number) << std::hex << c.id;
    // A value that read too few bytes would shift whatever follows it in a longer set.
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(PropertySet, EmptySetVectorsAndNesting) {
  Reader empty = reader_from_bytes({0, 0});
  EXPECT_TRUE(parse_property_set(empty)->values.empty());
  // An empty set still uses up the two bytes of its count.
  EXPECT_EQ(empty.position(), 2u);

  ByteWriter w;
  // The four ids come first and their data follows in the same order, so the data lines below must
  // keep the order of these ids.
  w.u16(4).u32(0x1C001C22).u32(0x1C001C22).u32(0x40003499).u32(0x44000001);
  w.u32(2).raw({'A', 0});           // Vec
  w.u32(0);                         // Vec, empty
  w.u32(0).u32(0x14001C01);         // PropertyValues with no elements still reads its id
  // No length precedes a nested set: its count, id and value sit inline, and its end is found only
  // by reading it.
  w.u16(1).u32(0x14001C01).u32(9);  // nested set
  Reader r = reader_from_bytes(w.bytes);
  auto set = parse_property_set(r);
  ASSERT_FALSE(set.is_error()) << set.error().message();
  ASSERT_EQ(set->values.size(), 4u);
  EXPECT_EQ(set->values[0].second.bytes, (std::vector<std::uint8_t>{'A', 0}));
  EXPECT_EQ(set->values[0].first, set->values[1].first);  // repeated ids are both kept
  EXPECT_EQ(set->values[2].second.type, T::PropertyValues);
  EXPECT_EQ(set->values[2].second.element_id.value, 0x14001C01u);
  EXPECT_TRUE(set->values[2].second.sets.empty());
  ASSERT_EQ(set->values[3].second.type, T::PropertySet);
  EXPECT_EQ(set->values[3].second.sets.at(0).values.at(0).second.number, 9u);
}

TEST(PropertySet, Failures) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    ErrorKind kind;
    const char* message;
  };
  // The data goes in raw, so a row can state a length or count that its bytes do not meet.
  auto set_of = [](std::uint32_t id, std::vector<std::uint8_t> data) {
    ByteWriter w;
    w.u16(1).u32(id).raw(data);
    return w.bytes;
  };
  // The first row states ten bytes and holds nine. In the type rows the id shifted right by 26
  // gives the number in the message: 0x38000001 gives 0xe. The 0xFFFF row holds one id of type 0
  // and still fails on the end of the data, because the ids are read before the values are
  // decoded.
  const Case cases[] = {
      {set_of(0x1C001C22, {10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), ErrorKind::UnexpectedEof,
       "Unexpected end of file"},
      {set_of(0x38000001, {}), ErrorKind::MalformedOneStoreData,
       "Malformed OneStore data: unexpected property type: 0xe"},
      {set_of(0x00000001, {}), ErrorKind::MalformedOneStoreData,
       "Malformed OneStore data: unexpected property type: 0x0"},
      {set_of(0x7C000001, {}), ErrorKind::MalformedOneStoreData,
       "Malformed OneStore data: unexpected property type: 0x1f"},
      // A huge count with few bytes ends at the data, without reserving for the count.
      {ByteWriter{}.u16(0xFFFF).u32(1).bytes, ErrorKind::UnexpectedEof, "Unexpected end of file"},
      {set_of(0x40000001, {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}), ErrorKind::UnexpectedEof, "Unexpected end of file"},
  };
  for (const auto& c : cases) {
    Reader r = reader_from_bytes(c.bytes);
    auto set = parse_property_set(r);
    ASSERT_TRUE(set.is_error());
    EXPECT_EQ(set.error().kind, c.kind);
    EXPECT_EQ(set.error().message(), c.message);
  }
}

TEST(PropertySet, NestingDeeperThanTheCapIsMalformed) {
  ByteWriter w;
  for (int i = 0; i < 200; ++i) w.u16(1).u32(0x44000001);  // a set holding a set holding ...
  // The empty innermost set completes the bytes, so their depth is the only reason to fail.
  w.u16(0);
  Reader r = reader_from_bytes(w.bytes);
  auto set = parse_property_set(r);
  ASSERT_TRUE(set.is_error());
  EXPECT_EQ(set.error().kind, ErrorKind::MalformedOneStoreData);
  EXPECT_EQ(set.error().message(), "Malformed OneStore data: property sets nested deeper than 32 levels");
}

TEST(ObjectPropSet, StreamHeadersSelectTheIdLists) {
  {
    // OIDs header with bit 31: no object-space or context ids.
    ByteWriter w;
    // The low bits of the header hold the count, here 1. The id 0x305 has the low byte 5 and the
    // index 3 (0x305 >> 8) checked below.
    w.u32(1u | (1u << 31)).u32(0x305).u16(0);
    Reader r = reader_from_bytes(w.bytes);
    auto set = parse_object_prop_set(r);
    ASSERT_FALSE(set.is_error());
    ASSERT_EQ(set->object_ids.size(), 1u);
    EXPECT_EQ(set->object_ids[0].guid_index, 3u);
    EXPECT_TRUE(set->object_space_ids.empty());
  }
  {
    // OSIDs header without bit 30: what follows is the property set, not context ids.
    ByteWriter w;
    // Bit 31 is clear in the first header, so a second one follows. A third header would need four
    // bytes where only the two of the empty set are left.
    w.u32(0).u32(1).u32(0x101).u16(0);
    Reader r = reader_from_bytes(w.bytes);
    auto set = parse_object_prop_set(r);
    ASSERT_FALSE(set.is_error());
    EXPECT_EQ(set->object_space_ids.size(), 1u);
    EXPECT_TRUE(set->context_ids.empty());
  }
  {
    ByteWriter w;
    // No object ids, no object-space ids, but bit 30 announces a third header: two context ids, 7
    // and 8, before the empty set.
    w.u32(0).u32(1u << 30).u32(2).u32(7).u32(8).u16(0);
    Reader r = reader_from_bytes(w.bytes);
    auto set = parse_object_prop_set(r);
    ASSERT_FALSE(set.is_error());
    EXPECT_EQ(set->context_ids.size(), 2u);
  }
}

TEST(KnownIds, KindsConvertByExactValue) {
  EXPECT_EQ(known_jcid(JcId{0x0006000B}), KnownJcId::PageNode);
  EXPECT_FALSE(known_jcid(JcId{0x00060013}));
  EXPECT_EQ(known_property_name(0x1C001D6B), "FolderChildFilename");
  // The text shows all 32 bits, including the one that holds a Bool's value.
  EXPECT_EQ(PropertyId{0x88001C04}.text(), "PropertyId(0x88001C04)");
}

// The properties read by name outside the main list, each with its full PropertyID: a wrong type
// bit or id would make its reader miss the property or take another one.
TEST(KnownIds, FurtherPropertiesCarryTheirFullIds) {
  struct Case {
    KnownPropertyId id;
    std::uint32_t value;
    std::string_view name;
  } cases[] = {
      {KnownPropertyId::BodyTextAlignment, 0x0C001C13, "BodyTextAlignment"},
      {KnownPropertyId::CellBackgroundColor, 0x14001E26, "CellBackgroundColor"},
      {KnownPropertyId::InkIgnorePressure, 0x08003411, "InkIgnorePressure"},
      {KnownPropertyId::InkPath, 0x1C00340B, "InkPath"},
      {KnownPropertyId::IsConflictObjectForSelection, 0x08001DDB, "IsConflictObjectForSelection"},
      {KnownPropertyId::IsConflictPage, 0x08001D7C, "IsConflictPage"},
      {KnownPropertyId::IsDeletedGraphSpaceContent, 0x08001DE9, "IsDeletedGraphSpaceContent"},
      {KnownPropertyId::LastModifiedTimeStamp, 0x18001D77, "LastModifiedTimeStamp"},
      {KnownPropertyId::ListMsaaIndex, 0x10001D0E, "ListMsaaIndex"},
      {KnownPropertyId::NoteTag, 0x44000811, "NoteTag"},
      // Shares its 26-bit id with NoteTags, whose name a lookup by id gives.
      {KnownPropertyId::NoteTagStates, 0x04003489, "NoteTags"},
      {KnownPropertyId::PageLevel, 0x14001DFF, "PageLevel"},
      {KnownPropertyId::ReadingOrderRtl, 0x08003476, "ReadingOrderRtl"},
      {KnownPropertyId::RecognizedTextStrokeReferences, 0x1C0035DF, "RecognizedTextStrokeReferences"},
      {KnownPropertyId::RichEditTextLangId, 0x10001CFE, "RichEditTextLangId"},
      {KnownPropertyId::RowCount, 0x14001D57, "RowCount"},
      {KnownPropertyId::UnderlineType, 0x0C001E15, "UnderlineType"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(property_id(c.id), c.value) << c.name;
    // The lookup goes by the low 26 bits. 0x04003489 and 0x40003489 both come down to 0x3489, so
    // one name has to answer for both.
    EXPECT_EQ(known_property_name(c.value), c.name);
  }
}

}  // namespace
}  // namespace tovrin::parser
