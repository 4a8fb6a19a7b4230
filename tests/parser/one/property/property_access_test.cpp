// Typed property getters, references through an object's mapping, nested objects and times.
#include <gtest/gtest.h>

#include <map>

#include "parser/one/property/object_reference.h"
#include "parser/one/property/simple.h"
#include "parser/one/property/time.h"

namespace tovrin::parser {
namespace {

using Type = PropertyValue::Type;

PropertyValue vec(std::vector<std::uint8_t> bytes) {
  PropertyValue v;
  v.type = Type::Vec;
  v.bytes = std::move(bytes);
  return v;
}
// For the list types ObjectIds and ObjectSpaceIds the number is the count of references taken. A
// single ObjectId takes one reference although its number stays 0.
PropertyValue scalar(Type type, std::uint64_t number = 0) {
  PropertyValue v;
  v.type = type;
  v.number = number;
  return v;
}

// Resolves compact id n (guid_index 0) to ExGuid value 100 + n, and records the hints it got.
struct RecordingMapping : IdMapping {
  // Mutable because the lookups are const. Hints are kept in call order, so a test can check both
  // their values and how many lookups were made.
  mutable std::vector<std::size_t> hints;
  std::optional<ExGuid> get_object_id(std::size_t hint, CompactId id) const override {
    hints.push_back(hint);
    if (id.n == 0xEE) return std::nullopt;  // an unresolvable reference
    return ExGuid{Guid{}, 100u + id.n};
  }
  // The base 200 instead of 100 makes a space lookup distinguishable from an object lookup for the
  // small ids used here.
  std::optional<CellId> get_object_space_id(std::size_t hint, CompactId id) const override {
    hints.push_back(hint);
    return CellId{ExGuid{Guid{}, 200u + id.n}, ExGuid{}};
  }
};

// The values keep their order and may repeat an id. The order matters, because a reference is
// found by counting the references of the properties before it. The id lists stand for the
// object's flat reference streams.
Object object_with(std::vector<std::pair<std::uint32_t, PropertyValue>> values,
                   std::vector<std::uint8_t> object_ids = {}, std::vector<std::uint8_t> space_ids = {}) {
  Object o;
  o.props.properties.values = std::move(values);
  for (auto n : object_ids) o.props.object_ids.push_back(CompactId{n, 0});
  for (auto n : space_ids) o.props.object_space_ids.push_back(CompactId{n, 0});
  o.mapping = std::make_shared<RecordingMapping>();
  return o;
}

// The downcast is valid only for objects whose mapping came from object_with, including nested
// objects, which share their parent's mapping.
const RecordingMapping& recorder(const Object& o) { return static_cast<const RecordingMapping&>(*o.mapping); }

// The high bits are set so that the getters have to mask: entries are stored under the low 26
// bits, here 0x1C22, while the getters receive the full value.
constexpr std::uint32_t kP = 0x1C001C22;  // any id

TEST(TextGetterTest, Utf16AndLatin1) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> text;  // nothing: "invalid string"
  };
  // Text ends at the first NUL unit, so "A" after "Hi" is dropped, and an odd last byte is
  // ignored. D83D DE00 is a surrogate pair that becomes one four-byte UTF-8 character; D800
  // followed by an ordinary letter has no partner and is an error.
  const Case cases[] = {
      {{0x48, 0x00, 0x69, 0x00, 0x00, 0x00, 0x41, 0x00}, "Hi"},
      {{0x41, 0x00, 0x42}, "A"},
      {{}, ""},
      {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      {{0x00, 0xD8, 0x41, 0x00}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto text = get_text(kP, object_with({{kP & 0x3FFFFFF, vec(c.bytes)}}));
    if (c.text) {
      ASSERT_FALSE(text.is_error()) << text.error().message();
      EXPECT_EQ(text->value(), *c.text);
    } else {
      ASSERT_TRUE(text.is_error());
      EXPECT_EQ(text.error().message(), "Malformed OneNote file data: invalid string");
    }
  }
  // Latin-1 bytes map straight to code points, so 0xE9 is U+00E9 and takes two bytes in UTF-8.
  auto latin1 = get_latin1_text(kP, object_with({{kP & 0x3FFFFFF, vec({0xE9})}}));
  EXPECT_EQ(latin1->value(), "\xC3\xA9");
  // A missing property is a success without a value, unlike the empty vector above, which gives an
  // empty string. A property of the wrong type is an error.
  auto absent = get_text(kP, object_with({}));
  ASSERT_FALSE(absent.is_error());
  EXPECT_FALSE(absent->has_value());
  auto wrong = get_text(kP, object_with({{kP & 0x3FFFFFF, scalar(Type::U32, 1)}}));
  ASSERT_TRUE(wrong.is_error());
  EXPECT_EQ(wrong.error().message(), "Malformed OneNote file data: vec value is not a vec");
}

TEST(TextGetterTest, FirstEntryDecidesEvenWhenLaterOneFits) {
  // The lookup stops at the first entry with the id, so the U8 causes a type error and the usable
  // vector behind it is not tried.
  auto text = get_text(kP, object_with({{kP & 0x3FFFFFF, scalar(Type::U8)}, {kP & 0x3FFFFFF, vec({0x41, 0})}}));
  EXPECT_TRUE(text.is_error());
}

TEST(VectorGetterTest, GuidsAndNumberLists) {
  // The first 16 of the 20 bytes make the GUID and the rest is ignored. Its first field is
  // little-endian, so a leading 0xE4 is printed as 000000E4.
  std::vector<std::uint8_t> twenty(20, 0);
  twenty[0] = 0xE4;
  auto guid = get_guid(kP, object_with({{kP & 0x3FFFFFF, vec(twenty)}}));
  ASSERT_FALSE(guid.is_error());
  EXPECT_EQ(guid->value().text(), "{000000E4-0000-0000-0000-000000000000}");
  auto short_guid = get_guid(kP, object_with({{kP & 0x3FFFFFF, vec(std::vector<std::uint8_t>(15))}}));
  ASSERT_TRUE(short_guid.is_error());
  EXPECT_EQ(short_guid.error().kind, ErrorKind::UnexpectedEof);

  // Lists take whole elements only: seven bytes hold one 32-bit number and three leftover bytes
  // that are dropped, and a single byte gives an empty 16-bit list. Neither is an error, unlike
  // the short GUID.
  auto u32s = get_u32_list(kP, object_with({{kP & 0x3FFFFFF, vec({1, 0, 0, 0, 2, 0, 0})}}));
  EXPECT_EQ(u32s->value(), (std::vector<std::uint32_t>{1}));
  auto u16s = get_u16_list(kP, object_with({{kP & 0x3FFFFFF, vec({1})}}));
  EXPECT_TRUE(u16s->value().empty());
}

TEST(LayoutAlignmentTest, Bits) {
  struct Case {
    std::uint32_t raw;
    std::optional<LayoutAlignment> alignment;
    bool fails;
  };
  // The top bit means no alignment is set, whatever the low bits say. Otherwise the low three bits
  // are the horizontal value and single bits are flags: 0x00010009 has value 1 with bits 3 and 16
  // set, 0x00080005 has value 5 with bit 19 set. A horizontal value of 6 is refused.
  const Case cases[] = {
      {0x80000003, std::nullopt, false},
      {0x00010009, LayoutAlignment{1, true, true, false}, false},
      {0x00080005, LayoutAlignment{5, false, false, true}, false},
      {6, std::nullopt, true},
  };
  for (const Case& c : cases) {
    auto a = get_layout_alignment(kP, object_with({{kP & 0x3FFFFFF, scalar(Type::U32, c.raw)}}));
    if (c.fails) {
      ASSERT_TRUE(a.is_error());
      EXPECT_EQ(a.error().message(), "Malformed OneNote file data: invalid horizontal alignment: 6");
    } else {
      ASSERT_FALSE(a.is_error());
      EXPECT_EQ(a.value(), c.alignment);
    }
  }
}

TEST(VectorGetterTest, IndentDistancesAndInkDimensions) {
  // This getter takes no id argument, so the entry must be stored under the known property's id,
  // reduced to 26 bits like the others.
  std::uint32_t id = property_id(KnownPropertyId::RgOutlineIndentDistance) & 0x3FFFFFF;
  // A four-byte header starting with the count 2, then the little-endian floats 0x3F800000 (1.0)
  // and 0x40000000 (2.0). Three bytes cannot hold the header and fail.
  auto distances = get_outline_indent_distances(
      object_with({{id, vec({2, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40})}}));
  ASSERT_FALSE(distances.is_error());
  EXPECT_EQ(distances->value(), (std::vector<float>{1.0f, 2.0f}));
  auto short_header = get_outline_indent_distances(object_with({{id, vec({2, 0, 0})}}));
  ASSERT_TRUE(short_header.is_error());
  EXPECT_EQ(short_header.error().kind, ErrorKind::UnexpectedEof);

  std::vector<std::uint8_t> forty(40, 0);
  // Byte 16, just past the leading GUID, begins limit_min and byte 20 begins limit_max. The
  // remaining zeros leave no room for a second entry.
  forty[16] = 7;
  forty[20] = 9;
  auto dims = get_ink_dimensions(kP, object_with({{kP & 0x3FFFFFF, vec(forty)}}));
  ASSERT_FALSE(dims.is_error());
  ASSERT_EQ(dims->size(), 1u);
  EXPECT_EQ((*dims)[0].limit_min, 7u);
  EXPECT_EQ((*dims)[0].limit_max, 9u);
  // An absent property gives an empty list here, not a missing optional as with the text getters.
  EXPECT_TRUE(get_ink_dimensions(kP, object_with({}))->empty());
}

TEST(MultiByteTest, IntegersAndInkPaths) {
  // Each byte carries seven bits, lowest group first, and 0x80 means more follow: 0 + (1 << 7) =
  // 128 from two bytes. The second number of the pair is the count of bytes consumed.
  auto v = decode_multibyte_uint(std::vector<std::uint8_t>{0x80, 0x01});
  EXPECT_EQ(*v, (std::pair<std::uint64_t, std::size_t>{128, 2}));
  // Input that ends on a continuation byte is accepted with the bits gathered so far, here 0 from
  // one byte.
  auto lone = decode_multibyte_uint(std::vector<std::uint8_t>{0x80});
  EXPECT_EQ(*lone, (std::pair<std::uint64_t, std::size_t>{0, 1}));
  // Ten continuation bytes already carry 70 bits, more than 64, so decoding must stop with an
  // error and not shift beyond the integer.
  std::vector<std::uint8_t> eleven(10, 0xFF);
  eleven.push_back(0);
  auto wide = decode_multibyte_uint(eleven);
  ASSERT_TRUE(wide.is_error());
  EXPECT_EQ(wide.error().message(), "Malformed OneNote file data: multi-byte integer exceeds 64-bit width");

  // The lowest bit is the sign and the rest the magnitude, for the leading count too: 0x04 is a
  // count of 2, then 0x04 is 2 and 0x05 is -2. With one value missing the count exceeds the input;
  // 0x01 is a count of zero.
  auto path = decode_ink_path(std::vector<std::uint8_t>{0x04, 0x04, 0x05});
  EXPECT_EQ(*path, (std::vector<std::int64_t>{2, -2}));
  auto short_path = decode_ink_path(std::vector<std::uint8_t>{0x04, 0x04});
  ASSERT_TRUE(short_path.is_error());
  EXPECT_EQ(short_path.error().message(), "Malformed OneNote file data: multi-byte decode length exceeds input");
  EXPECT_TRUE(decode_ink_path(std::vector<std::uint8_t>{0x01})->empty());
}

TEST(TimeTest, Conversions) {
  EXPECT_EQ(time32_to_datetime(0).text(), "1980-01-01 00:00:00");
  EXPECT_EQ(time32_to_datetime(86400).text(), "1980-01-02 00:00:00");
  // The seconds since 1980 are unsigned, so the largest value lands in 2116 and not before 1980.
  EXPECT_EQ(time32_to_datetime(0xFFFFFFFF).text(), "2116-02-07 06:28:15");
  EXPECT_EQ(timestamp_to_datetime(10000000)->text(), "1601-01-01 00:00:01");
  // Timestamps count 100-nanosecond ticks from 1601, 10000 to a millisecond. Fractions are cut,
  // not rounded: 19999 ticks give 1 ms and 9999 give none, in which case the text has no fraction
  // at all.
  EXPECT_EQ(timestamp_to_datetime(19999)->text(), "1601-01-01 00:00:00.001");
  EXPECT_EQ(timestamp_to_datetime(9999)->text(), "1601-01-01 00:00:00");
  // The largest 64-bit tick count must still convert, which rules out an intermediate step that
  // overflows.
  EXPECT_EQ(timestamp_to_datetime(~std::uint64_t{0})->text(), "60056-05-28 05:36:10.955");
  EXPECT_EQ(timestamp_to_datetime(132000000000000000ull)->text(), "2019-04-17 18:40:00");
}

TEST(ReferenceTest, OffsetsCountEarlierReferences) {
  // ObjectIds(2), U32, ObjectId: the ObjectId property takes position 2 with hint 2.
  Object o =
      object_with({{1, scalar(Type::ObjectIds, 2)}, {2, scalar(Type::U32)}, {3, scalar(Type::ObjectId)}}, {10, 11, 12});
  auto ref = get_object_ref(3, o);
  ASSERT_FALSE(ref.is_error());
  // Position 2 holds compact id 12, which the mapping turns into 100 + 12. The U32 in between
  // takes no reference.
  EXPECT_EQ(ref->value().value, 112u);
  EXPECT_EQ(recorder(o).hints, (std::vector<std::size_t>{2}));

  // The first property claims all three ids, so the single reference would sit at position 3, past
  // the end. That is an error for a single reference, whereas the list below is cut to what is
  // there.
  Object corrupt = object_with({{1, scalar(Type::ObjectIds, 3)}, {3, scalar(Type::ObjectId)}}, {10, 11, 12});
  auto bad = get_object_ref(3, corrupt);
  ASSERT_TRUE(bad.is_error());
  EXPECT_EQ(bad.error().message(), "Malformed OneNote file data: object id index corrupt");

  // ObjectIds(5) at offset 1 with four ids: three results, the unresolvable one dropped.
  Object list = object_with({{1, scalar(Type::ObjectId)}, {2, scalar(Type::ObjectIds, 5)}}, {10, 11, 0xEE, 13});
  auto refs = get_object_refs(2, list);
  ASSERT_FALSE(refs.is_error());
  ASSERT_EQ(refs->value().size(), 2u);
  // Positions 1 to 3 hold 11, 0xEE and 13. The dropped middle one leaves no gap, so 113 moves up
  // to index 1.
  EXPECT_EQ(refs->value()[1].value, 113u);

  auto wrong = get_object_ref(2, list);
  ASSERT_TRUE(wrong.is_error());
  EXPECT_EQ(wrong.error().message(), "Malformed OneNote file data: object reference is not a object id");
}

TEST(ReferenceTest, ObjectSpaceHintsCountWithinTheList) {
  Object o =
      object_with({{1, scalar(Type::ObjectSpaceIds, 2)}, {2, scalar(Type::ObjectSpaceIds, 2)}}, {}, {1, 2, 3, 4});
  // The first list takes ids 1 and 2, so this one starts at 3, giving 203 and 204. The hints
  // restart at 0 for the list, while a single object reference passes its position in the whole
  // stream.
  auto spaces = get_object_space_refs(2, o);
  ASSERT_FALSE(spaces.is_error());
  ASSERT_EQ(spaces->value().size(), 2u);
  EXPECT_EQ(spaces->value()[0].first.value, 203u);
  EXPECT_EQ(recorder(o).hints, (std::vector<std::size_t>{0, 1}));
}

TEST(ReferenceTest, NestedObjectsTakeTheirShare) {
  // Two element sets with one reference each: of the parent's ids 20, 21 and 22, the first element
  // owns 20, the second 21, and property 8 is left with 22.
  PropertySet first;
  first.values.push_back({5, scalar(Type::ObjectId)});
  PropertySet second;
  second.values.push_back({5, scalar(Type::ObjectId)});
  PropertyValue list;
  list.type = Type::PropertyValues;
  list.sets = {first, second};
  PropertySet nested_set;
  nested_set.values.push_back({9, scalar(Type::ObjectId)});  // inside a PropertySet value: not counted
  PropertyValue nested;
  nested.type = Type::PropertySet;
  nested.sets = {nested_set};
  std::uint32_t text_run_data = property_id(KnownPropertyId::TextRunData) & 0x3FFFFFF;
  Object parent = object_with({{text_run_data, list}, {7, nested}, {8, scalar(Type::ObjectId)}}, {20, 21, 22});

  auto later = get_object_ref(8, parent);
  ASSERT_FALSE(later.is_error());
  EXPECT_EQ(later->value().value, 122u);  // offset 2: the two element references, not the nested set's

  // Each set becomes an object of its own with the given JcId, the slice of the parent's ids that
  // belongs to it, and the parent's mapping.
  auto objects = get_text_run_data_objects(parent, JcId{0x1234}, list.sets);
  ASSERT_FALSE(objects.is_error()) << objects.error().message();
  ASSERT_EQ(objects->size(), 2u);
  EXPECT_EQ((*objects)[1].jc_id.value, 0x1234u);
  ASSERT_EQ((*objects)[1].props.object_ids.size(), 1u);
  EXPECT_EQ((*objects)[1].props.object_ids[0].n, 21);
  EXPECT_EQ((*objects)[1].mapping.get(), parent.mapping.get());
  // Offsets restart inside the nested object: its only id is 20 at position 0, giving 120.
  EXPECT_EQ(get_object_ref(5, (*objects)[0])->value().value, 120u);
  // The list walk carries offsets along; each element is the one nested_object gives alone.
  for (std::size_t k = 0; k < objects->size(); ++k) {
    auto single = nested_object(parent, JcId{0x1234}, text_run_data, k);
    ASSERT_FALSE(single.is_error()) << single.error().message();
    EXPECT_EQ((*objects)[k].props.object_ids, single->props.object_ids) << k;
    EXPECT_EQ((*objects)[k].props.object_space_ids, single->props.object_space_ids) << k;
    EXPECT_EQ((*objects)[k].props.properties.values.size(), single->props.properties.values.size()) << k;
  }
  // More element sets than the parent's list holds: the first one past its end fails.
  std::vector<PropertySet> longer = list.sets;
  // The extra set is empty and needs no references, yet it must fail, because offsets exist only
  // for the elements that the parent itself stores.
  longer.push_back(PropertySet{});
  auto past = get_text_run_data_objects(parent, JcId{0x1234}, longer);
  ASSERT_TRUE(past.is_error());
  EXPECT_EQ(past.error().message(), "Malformed OneNote file data: no object offset for property TextRunData");

  // The parent has no property with this id, the largest that fits in 26 bits. Only the start of
  // the message is compared, so the way an unnamed property is printed stays open.
  auto missing = nested_object(parent, JcId{1}, 0x3FFFFFF, 0);
  ASSERT_TRUE(missing.is_error());
  EXPECT_TRUE(missing.error().message().starts_with("Malformed OneNote file data: no object offset for property "));
}

}  // namespace
}  // namespace tovrin::parser
