// The node readers over synthetic objects: kinds, required properties, decoded values.
#include <gtest/gtest.h>

#include <functional>

#include "parser/one/property_set/image_node.h"
#include "parser/one/property_set/ink_node.h"
#include "parser/one/property_set/node_values.h"
#include "parser/one/property_set/note_tag_node.h"
#include "parser/one/property_set/number_list_node.h"
#include "parser/one/property_set/page_node.h"
#include "parser/one/property_set/paragraph_style_object.h"
#include "parser/one/property_set/section_node.h"
#include "parser/one/property_set/table_node.h"
#include "parser/onenote/builders.h"
#include "parser/onenote/model_builder.h"

namespace tovrin::onenote::test {
namespace {

// Reads one object built from `props` and gives the error message, or "" on success.
template <typename Read>
std::string message_of(const Props& props, Read read) {
  // The store lives only as long as this call, so the outcome is reduced to a string before
  // returning and no object or result outlives it.
  FakeStore store;
  store.root().add(id(1), props);
  auto result = read(*store.root().get_object(id(1)));
  // None of the strings expected below is empty, so a reader that wrongly accepts its input shows
  // up as a mismatch against "".
  return result.is_error() ? result.error().message() : std::string();
}

TEST(NodeReaders, FailuresNameTheObjectAndTheField) {
  // Shared by the cases whose readers need a context. The lambdas capture it by reference, so it
  // has to be declared before the table and outlive the loop that runs it.
  ParseContext context;
  using K = KnownJcId;
  // Each case is held as a callable and run only in the loop, where its name can be attached to a
  // failure. std::function is needed because every lambda has its own type.
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
  };
  const std::string bad = "Malformed OneNote file data: ";
  // Cases supply the properties a reader checks earlier, so that the intended check is the one
  // that fails. The two page size rows separate range from type: 16 has the right width but is too
  // large, while 1 is in range but stored as a u16.
  std::vector<Case> cases = {
      {"wrong kind", [] { return message_of(Props(K::ImageNode), parser::parse_table_node); },
       bad + "unexpected object type: 0x60011"},
      {"page size above 15", [] { return message_of(Props(K::PageNode).u8(P::PageSize, 16), parser::parse_page_node); },
       bad + "invalid page size: 16"},
      {"page size not a byte",
       [] { return message_of(Props(K::PageNode).u16(P::PageSize, 1), parser::parse_page_node); },
       bad + "page size is not a u8"},
      {"title without offsets",
       [] {
         return message_of(Props(K::TitleNode).u32(P::LastModifiedTime, 1).refs(P::ElementChildNodes, {}),
                           parser::parse_title_node);
       },
       bad + "title has no horizontal offset"},
      {"outline group without level",
       [] { return message_of(Props(K::OutlineGroup).u32(P::LastModifiedTime, 1), parser::parse_outline_group); },
       bad + "outline group has no child level"},
      {"first of two equal ids decides",
       [] {
         // The same property is stored twice, first as a u16 and then as a valid u32. The error
         // proves that lookup stops at the first entry and does not go on to a later one that
         // would fit.
         return message_of(Props(K::PageNode).u16(P::LastModifiedTime, 1).u32(P::LastModifiedTime, 1),
                           parser::parse_page_node);
       },
       bad + "time value is not a u32"},
      {"section without creation stamp",
       [&] {
         // Readers that also take the context are wrapped, because message_of calls its reader
         // with the object alone.
         return message_of(Props(K::SectionNode),
                           [&](const parser::Object& o) { return parser::parse_section_node(o, context); });
       },
       bad + "section has no creation timestamp"},
      {"charset outside the set",
       [&] {
         return message_of(Props(K::ParagraphStyleObject).u8(P::Charset, 78),
                           [&](const parser::Object& o) { return parser::parse_paragraph_style_object(o, context); });
       },
       bad + "invalid charset: 78"},
      {"colour between automatic and manual",
       [&] {
         // The top byte selects the kind: 0x00 is manual and 0xFF automatic, as DecodedValues
         // checks. 0x01 is neither and must be rejected.
         return message_of(Props(K::ParagraphStyleObject).u32(P::FontColor, 0x01000000),
                           [&](const parser::Object& o) { return parser::parse_paragraph_style_object(o, context); });
       },
       bad + "invalid color ref: 0x01000000"},
      {"note tag shape 144",
       [] {
         // 144 is one past the 143 that DecodedValues accepts as Sunflower, so the two tests
         // together pin the upper bound.
         return message_of(Props(K::NoteTagSharedDefinitionContainer)
                               .text(P::NoteTagLabel, u"To do")
                               .u32(P::NoteTagPropertyStatus, 0)
                               .u16(P::NoteTagShape, 144),
                           parser::parse_note_tag_definition);
       },
       bad + "invalid note tag shape: 144"},
      {"note tags of the wrong type",
       [] { return message_of(Props(K::TableNode).u32(P::NoteTags, 1), parser::get_note_tag_states); },
       bad + "note tag state is not a property values list"},
      {"attachment of media kind 3",
       [] {
         return message_of(Props(K::EmbeddedFileNode).u32(P::LastModifiedTime, 1).u32(P::IRecordMedia, 3),
                           parser::parse_embedded_file_node);
       },
       bad + "invalid file type: 3"},
      {"container without data",
       [] { return message_of(Props(K::EmbeddedFileContainer), parser::parse_embedded_file_container); },
       bad + "embedded file container has no data"},
      {"ink bias 3",
       [&] {
         return message_of(Props(K::InkStrokeNode).bytes(P::InkPath, {0}).u8(P::InkBias, 3),
                           [&](const parser::Object& o) { return parser::parse_ink_stroke_node(o, context); });
       },
       bad + "invalid ink bias value: 3"},
      {"stroke properties without height or width",
       [] { return message_of(Props(K::StrokePropertiesNode), parser::parse_ink_stroke_properties); },
       bad + "ink stroke properties has no height"},
      {"math character that is a surrogate",
       [] {
         return message_of(Props(K::RichTextNode).u16(P::MathInlineObjectChar, 0xD800),
                           parser::parse_math_inline_object_props);
       },
       parser::utf16_error(0xD800, 0).message()},
  };
  // EXPECT rather than ASSERT, so one failing case does not hide the ones after it.
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(NodeReaders, DecodedValues) {
  // The lowest byte comes first: 0x00FF8040 yields 0x40, 0x80, 0xFF, and the zero top byte makes
  // it manual.
  EXPECT_EQ(parser::color_ref_from_u32(0x00FF8040).value(),
            (parser::ColorRef{parser::ColorRef::Kind::Manual, 0x40, 0x80, 0xFF}));
  EXPECT_TRUE(parser::color_ref_from_u32(0xFF000000).value().is_auto());
  // Not a plain split into bytes: the input has 0xFF at both ends, yet only one component of the
  // result is 255.
  EXPECT_EQ(parser::color_from_u32(0xFF0000FF), (parser::Color{0, 255, 0, 0}));
  EXPECT_EQ(parser::jcid_of(0x6000B), 0x6000Bu);
  EXPECT_EQ(parser::jcid_of(0x60013), 0x20000u);
  // ^M becomes a plus sign and ^J a comma, while the unrecognised ^X stays as written, caret
  // included.
  EXPECT_EQ(parser::unescape_toc_file_name("A^MB^JC^X.one"), "A+B,C^X.one");

  // The expected column holds either a type name or an error message. A missing type is valid and
  // reads as SimpleText, whereas the unknown value 9 is an error.
  struct Math {
    std::optional<std::uint32_t> type;
    std::string expected;
  } math[] = {{std::nullopt, "SimpleText"},
              {16, "Fraction"},
              {0x90000000, "PlainText"},
              {9, "Malformed OneNote file data: MathInlineObject has invalid type: Some(9)"}};
  for (const auto& m : math) {
    parser::MathInlineObjectProps props;
    props.object_type = m.type;
    auto object = parser::parse_math_inline_object(props);
    EXPECT_EQ(object.is_error() ? object.error().message() : std::string(math_object_type_name(object->object_type)),
              m.expected);
  }

  // Codes stay 0 up to 99, then run from 1 at 100 to 6 at 105, and 106 and 200 both give 7. The
  // rows sit on both sides of each boundary.
  struct Action {
    std::uint16_t stored;
    std::uint16_t code;
  } actions[] = {{42, 0}, {99, 0}, {100, 1}, {105, 6}, {106, 7}, {200, 7}};
  for (const auto& a : actions) {
    FakeStore store;
    store.root().add(id(1), Props(KnownJcId::NoteTagSharedDefinitionContainer)
                                .text(P::NoteTagLabel, u"Tag")
                                .u32(P::NoteTagPropertyStatus, 0x4F)
                                .u16(P::NoteTagShape, 143)
                                .u16(P::ActionItemType, a.stored));
    auto definition = parser::parse_note_tag_definition(*store.root().get_object(id(1)));
    // ASSERT, because the lines below dereference the definition.
    ASSERT_FALSE(definition.is_error()) << definition.error().message();
    EXPECT_EQ(definition->action_item_type.code(), a.code) << a.stored;
    // The stored number is kept beside the derived code, so 106 and 200 remain distinguishable
    // although both have code 7.
    EXPECT_EQ(definition->action_item_type.value, a.stored);
    EXPECT_EQ(definition->shape, NoteTagShape::Sunflower);
    // 0x4F sets bits 0 to 3 and bit 6. The clear due_tomorrow below guards against a decoder that
    // simply turns every flag on.
    EXPECT_TRUE(definition->status.has_label && definition->status.has_icon && definition->status.due_today);
    EXPECT_FALSE(definition->status.due_tomorrow);
  }
}

TEST(NodeReaders, TableBytePropertiesDropTheirCountByte) {
  auto widths = [](std::vector<std::uint8_t> bytes) {
    FakeStore store;
    store.root().add(id(1), Props(KnownJcId::TableNode)
                                .u32(P::LastModifiedTime, 1)
                                .refs(P::ElementChildNodes, {})
                                .u32(P::RowCount, 3)
                                .u32(P::ColumnCount, 2)
                                .bytes(P::TableColumnsLocked, {0x02, 0x05})
                                .bytes(P::TableColumnWidths, std::move(bytes)));
    return parser::parse_table_node(*store.root().get_object(id(1))).release_value();
  };
  // One count byte plus two four-byte floats. The count is left at 0 and two widths still come
  // out, so their number follows from the length of the data. The first float occupies indexes 1
  // to 4.
  std::vector<std::uint8_t> two(9, 0);
  two[3] = 0x80;  // 1.0f little-endian: 00 00 80 3F
  two[4] = 0x3F;
  EXPECT_EQ(widths(two).column_widths, (std::vector<float>{1.0f, 0.0f}));
  // Ten bytes follow the count, enough for two floats; the two left over are ignored.
  two.resize(11);
  EXPECT_EQ(widths(two).column_widths.size(), 2u);
  // A lone count byte gives no widths, even though it claims 7.
  EXPECT_TRUE(widths({7}).column_widths.empty());
  auto table = widths({});
  EXPECT_EQ(table.columns_locked, (std::vector<std::uint8_t>{0x05}));
  // The property was never set, so this checks the default.
  EXPECT_TRUE(table.borders_visible);
  EXPECT_EQ(table.row_count, 3u);
}

TEST(NodeReaders, EmptyListFormatIsAnEmptyFormat) {
  auto format = [](std::vector<std::uint16_t> units) {
    FakeStore store;
    store.root().add(id(1),
                     Props(KnownJcId::NumberListNode).u32(P::LastModifiedTime, 1).u16s(P::NumberListFormat, units));
    return parser::parse_number_list_node(*store.root().get_object(id(1))).release_value().list_format;
  };
  EXPECT_TRUE(format({}).empty());
  // The leading 2 is the count and is dropped, not treated as a character.
  EXPECT_EQ(format({2, u'1', u'.'}), (std::vector<char32_t>{U'1', U'.'}));
  // An unpaired surrogate becomes U+FFFD here, unlike the math character above, where it is an
  // error.
  EXPECT_EQ(format({2, 0xD800}), (std::vector<char32_t>{0xFFFD}));
}

TEST(NodeReaders, InkPointsTakeTheirRunsByDimension) {
  parser::InkDimension x{parser::guid_constant("598a6a8f-52c0-4ba0-93af-af357411a561")};
  parser::InkDimension y{parser::guid_constant("b53f9f75-04e0-4498-a7ee-c30dbb5a9011")};
  parser::InkDimension pressure{parser::guid_constant("7307502d-f9f4-4e18-b3f2-2ce1b1a3610c")};
  // Values are stored one dimension after another. Seven values over three dimensions give runs of
  // two: x is 1, 2, y is 3, 4, pressure is 5, 6, and the 7 is dropped. The scale of 2 turns x into
  // 2, 4, while y without a scale is unchanged.
  auto points = parse_ink_stroke_dimensions({1, 2, 3, 4, 5, 6, 7}, {x, y, pressure}, 2.0f, std::nullopt);
  ASSERT_FALSE(points.is_error());
  EXPECT_EQ(points.value(), (std::vector<InkPoint>{{2, 3}, {4, 4}}));
  // With y listed first, its run is 1, 2 and x gets 3, 4, so runs are matched by dimension id and
  // not by position.
  auto swapped = parse_ink_stroke_dimensions({1, 2, 3, 4}, {y, x}, std::nullopt, std::nullopt);
  EXPECT_EQ(swapped.value(), (std::vector<InkPoint>{{3, 1}, {4, 2}}));
  // One value cannot fill a run for three dimensions, which gives no points and no error.
  EXPECT_TRUE(parse_ink_stroke_dimensions({1}, {x, y, pressure}, std::nullopt, std::nullopt).value().empty());
  // The prefix here lacks the word "file" that the node readers' messages carry.
  EXPECT_EQ(parse_ink_stroke_dimensions({1, 2}, {x}, std::nullopt, std::nullopt).error().message(),
            "Malformed OneNote data: ink stroke properties has no y dimension");
  // With both dimensions missing, x is the one reported.
  EXPECT_EQ(parse_ink_stroke_dimensions({}, {}, std::nullopt, std::nullopt).error().message(),
            "Malformed OneNote data: ink stroke properties has no x dimension");
}

}  // namespace
}  // namespace tovrin::onenote::test
