// Sections and pages built by the model's builders over object spaces made in memory.
#include <gtest/gtest.h>

#include <functional>

#include "parser/log.h"
#include "parser/onenote/builders.h"
#include "parser/onenote/model_builder.h"
#include "parser/onenote/section.h"

namespace tovrin::onenote::test {
namespace {

using K = KnownJcId;

// The GUID in its printed order. page_space stores it in the metadata, and tests expect it back as
// the page's identifier and in its warnings.
const parser::Guid kPageGuid = parser::guid_constant("{0000A0A0-0000-4000-8000-0000000000AA}");

// The ids of the objects every page below uses.
enum : std::uint32_t {
  // Numbers for id(). The section's own objects are 1 to 3 as well, without a clash, because they
  // lie in the root space and each space has its own objects.
  kMetadata = 1,
  kManifest,
  kPage,
  kTitle,
  kTitleOutline,
  kTitleElement,
  kTitleText,
  kPlainStyle,
  kHiddenStyle,
  kOutline,
  kElement,
  kText,
  // Tests number their own objects from here, clear of the ones above.
  kFirst = 100,
};

// The count 1, then 1.0f as the bytes 00 00 80 3F, low byte first. The cell in the test of content
// kinds reads back as the single indent 1.0.
std::vector<std::uint8_t> indents() { return {1, 0, 0, 0, 0, 0, 0x80, 0x3F}; }

// The references go in the order children, contents, lists, authors. No object has the number 999,
// so the authors cannot be found; an element still builds without them.
Props element(const std::vector<ExGuid>& contents, const std::vector<ExGuid>& children = {},
              const std::vector<ExGuid>& lists = {}) {
  // The chained calls return a reference to the temporary Props. std::move lets the result take
  // over its lists, where a plain return would copy them.
  return std::move(Props(K::OutlineElementNode)
                       .u32(P::CreationTimeStamp, 1)
                       .u32(P::LastModifiedTime, 1)
                       .refs(P::ElementChildNodes, children)
                       .u8(P::OutlineElementChildLevel, 1)
                       .refs(P::ContentChildNodes, contents)
                       .refs(P::ListNodes, lists)
                       .ref(P::AuthorOriginal, id(999))
                       .ref(P::AuthorMostRecent, id(999)));
}

Props outline(const std::vector<ExGuid>& items) {
  return std::move(Props(K::OutlineNode)
                       .u32(P::LastModifiedTime, 1)
                       .refs(P::ElementChildNodes, items)
                       .u8(P::OutlineElementChildLevel, 0)
                       .bytes(P::RgOutlineIndentDistance, indents()));
}

// There is one bound fewer than runs: each bound is where a run ends and the next begins, and the
// last run goes to the end of the text. Two runs with the bound 6 split "Draft Plan" into "Draft "
// and "Plan".
Props rich_text(std::u16string_view text, const std::vector<ExGuid>& runs = {},
                const std::vector<std::uint32_t>& bounds = {}) {
  // The run styles are added ahead of the paragraph style, and a caller may chain more references
  // after them. Each target stays in the list at the place its property has.
  Props p(K::RichTextNode);
  p.u32(P::LastModifiedTime, 1)
      .refs(P::TextRunFormatting, runs)
      .u32s(P::TextRunIndex, bounds)
      .ref(P::ParagraphStyle, id(kPlainStyle));
  p.text(P::RichEditTextUnicode, text);
  return p;
}

// A page space holding a titled page whose one outline holds one element with `contents`.
FakeSpace& page_space(FakeStore& store, const std::vector<ExGuid>& contents, std::uint32_t space_n = 1) {
  // Spaces with different numbers may use the same object ids, so several pages can be built with
  // the same calls.
  FakeSpace& space = store.space(space_id(space_n));
  // The metadata root leads to the page's identity, level and creation time, the content root
  // through the manifest to the page itself.
  space.metadata = id(kMetadata);
  space.content = id(kManifest);
  std::vector<std::uint8_t> guid(kPageGuid.bytes.begin(), kPageGuid.bytes.end());
  // Stored in the little-endian field layout.
  std::swap(guid[0], guid[3]);
  // The first field has four bytes and takes two swaps to reverse, the next two fields have two
  // bytes and take one each, and the last eight bytes stay: 00 00 A0 A0 becomes A0 A0 00 00.
  std::swap(guid[1], guid[2]);
  std::swap(guid[4], guid[5]);
  std::swap(guid[6], guid[7]);
  // The creation time counts steps of 100 nanoseconds from 1601, so this value is 2019-04-17
  // 18:40:00.
  space.add(id(kMetadata), Props(K::PageMetadata)
                               .bytes(P::NotebookManagementEntityGuid, guid)
                               .u32(P::PageLevel, 2)
                               .u64(P::TopologyCreationTimeStamp, 132000000000000000ull));
  space.add(id(kManifest), Props(K::PageManifestNode).refs(P::ContentChildNodes, {id(kPage)}));
  // LastModifiedTime counts seconds from 1980, so 60 is one minute past midnight on its first day.
  // The outline is the page's content, while the title hangs on a property of its own.
  space.add(id(kPage), Props(K::PageNode)
                           .u32(P::LastModifiedTime, 60)
                           .text(P::Author, u"Ada")
                           .refs(P::ElementChildNodes, {id(kOutline)})
                           .refs(P::StructureElementChildNodes, {id(kTitle)}));
  space.add(id(kTitle), Props(K::TitleNode)
                            .u32(P::LastModifiedTime, 1)
                            .refs(P::ElementChildNodes, {id(kTitleOutline)})
                            .f32(P::OffsetFromParentHoriz, 1)
                            .f32(P::OffsetFromParentVert, 2));
  space.add(id(kTitleOutline), outline({id(kTitleElement)}));
  space.add(id(kTitleElement), element({id(kTitleText)}));
  // "Draft Plan": the first run is hidden.
  space.add(id(kTitleText), rich_text(u"Draft Plan", {id(kHiddenStyle), id(kPlainStyle)}, {6}));
  // Has no properties but has to exist, since rich_text names it as the paragraph style of each
  // text.
  space.add(id(kPlainStyle), Props(K::ParagraphStyleObject));
  space.add(id(kHiddenStyle), Props(K::ParagraphStyleObject).boolean(P::Hidden, true));
  space.add(id(kOutline), outline({id(kElement)}));
  // A test that needs children or list nodes adds kElement again, which replaces this one.
  space.add(id(kElement), element(contents));
  return space;
}

// Fills the root space with metadata, a section node and one page series that lists space_id(1).
// The section opens with a page only if page_space has made that space.
void add_section(FakeStore& store) {
  // These numbers are objects of the root space and have no link to kMetadata and kManifest in a
  // page space.
  store.root().metadata = id(1);
  store.root().content = id(2);
  store.root().add(id(1), Props(K::SectionMetadata)
                              .u32(P::SchemaRevisionInOrderToRead, 1)
                              .u32(P::SchemaRevisionInOrderToWrite, 1)
                              .u32(P::SectionColor, 0x000000FF));
  // The section node carries no GUID, so each section built from it has one warning ahead of those
  // a test causes.
  store.root().add(id(2),
                   Props(K::SectionNode).refs(P::ElementChildNodes, {id(3)}).u64(P::TopologyCreationTimeStamp, 1));
  store.root().add(id(3), Props(K::PageSeriesNode).space_refs(P::ChildGraphSpaceElementNodes, {space_id(1)}));
}

// Reaches into the first item of the page's first outline, where page_space puts its contents. The
// reference points into the page, which must outlive it.
const RichText& text_at(const Page& page, std::size_t content = 0) {
  const auto& outline = std::get<Outline>(page.contents.at(0));
  return std::get<RichText>(outline.items.at(0).element()->contents.at(content));
}

TEST(Model, SectionWithATitledPage) {
  FakeStore store;
  add_section(store);
  FakeSpace& space = page_space(store, {id(kText)});
  space.add(id(kText), rich_text(u"Body"));
  // The name carries the extension twice, and both are gone from the display name "Plans".
  auto section = build_section(store, "Plans.one.one");
  ASSERT_FALSE(section.is_error()) << section.error().message();
  EXPECT_EQ(section->display_name, "Plans");
  // The stored colour has red in its low byte: 0x000000FF is opaque red, with alpha first in
  // Color.
  EXPECT_EQ(section->color, (parser::Color{255, 255, 0, 0}));
  // The section node has no GUID: the one warning, labelled with no page.
  ASSERT_EQ(section->warnings.size(), 1u);
  EXPECT_EQ(section->warnings[0].message, "Section has no GUID");
  EXPECT_FALSE(section->warnings[0].page);
  ASSERT_EQ(section->page_series.size(), 1u);
  const Page& page = section->page_series[0].pages.at(0);
  // The hidden run covers the first six characters, "Draft ", and is left out of the title.
  EXPECT_EQ(page.title_text, "Plan");
  // Matches only if the reader turns the stored field layout back into the printed order.
  EXPECT_EQ(page.identifier, "{0000A0A0-0000-4000-8000-0000000000AA}");
  EXPECT_EQ(page.level, 2u);
  EXPECT_EQ(page.author, "Ada");
  EXPECT_EQ(page.created.text(), "2019-04-17 18:40:00");
  ASSERT_TRUE(page.updated);
  EXPECT_EQ(page.updated->text(), "1980-01-01 00:01:00");
  ASSERT_TRUE(page.title);
  EXPECT_EQ(page.title->offset_vertical, 2.0f);
  EXPECT_EQ(text_at(page).text, "Body");
}

// A page with no title takes its title text from its first paragraph as it stands, however long,
// and with any hyperlink field code kept; the converter makes its own name from it.
TEST(Model, AnUntitledPageTakesItsFirstParagraphWhole) {
  // Grows to exactly 300 characters, 60 times "word ". They are all ASCII, so copying them one by
  // one into the expected std::string loses nothing.
  std::u16string long_text;
  while (long_text.size() < 300) long_text += u"word ";
  // The field starts with U+FDDF, which is EF B7 9F in UTF-8, the bytes the expected title begins
  // with.
  const std::u16string field = u"\uFDDFHYPERLINK \"https://example.com\"Example";
  struct Case {
    const char* name;
    std::u16string text;
    std::string title;
  } cases[] = {
      {"short", u"Body", "Body"},
      {"long paragraph", long_text, std::string(long_text.begin(), long_text.end())},
      {"field code", field, "\xEF\xB7\x9FHYPERLINK \"https://example.com\"Example"},
  };
  for (const auto& c : cases) {
    FakeStore store;
    add_section(store);
    FakeSpace& space = page_space(store, {id(kText)});
    // Replaces the page with one that lacks StructureElementChildNodes, the property that leads to
    // the title. The title objects are still in the space, but nothing refers to them.
    space.add(id(kPage), Props(K::PageNode).u32(P::LastModifiedTime, 60).refs(P::ElementChildNodes, {id(kOutline)}));
    space.add(id(kText), rich_text(c.text));
    auto section = build_section(store, "Plans.one");
    ASSERT_FALSE(section.is_error()) << c.name << ": " << section.error().message();
    const Page& page = section->page_series.at(0).pages.at(0);
    EXPECT_FALSE(page.title) << c.name;
    EXPECT_EQ(page.title_text, c.title) << c.name;
  }
}

// A page space whose metadata root is not page metadata (a version-history object) is skipped with
// a warning naming it; the pages around it still open.
TEST(Model, PageSeriesSkipsASpaceWithoutPageMetadata) {
  FakeStore store;
  add_section(store);
  store.root().add(
      id(3),
      Props(K::PageSeriesNode).space_refs(P::ChildGraphSpaceElementNodes, {space_id(1), space_id(2), space_id(3)}));
  // Builds three whole pages under the same object ids, one for each space, so the series has
  // readable pages on both sides of the damaged one.
  for (std::uint32_t n : {1u, 2u, 3u}) page_space(store, {id(kText)}, n).add(id(kText), rich_text(u"Body"));
  // Takes the place of the page metadata of the second space. The space still has a metadata root
  // that resolves, only of the wrong kind.
  store.space(space_id(2)).add(id(kMetadata), Props(0x20046u));
  auto section = build_section(store, "Plans.one");
  ASSERT_FALSE(section.is_error()) << section.error().message();
  EXPECT_EQ(section->page_series.at(0).pages.size(), 2u);
  // The first warning is the one about the section's GUID, so the skipped page is at index 1.
  ASSERT_EQ(section->warnings.size(), 2u);
  const auto& warning = section->warnings[1];
  EXPECT_EQ(warning.message, "page " + space_id(2).first.text() +
                                 " skipped: its metadata is a JcId(0x00020046) object, not page metadata");
  ASSERT_TRUE(warning.page);
  // The page's own GUID is in the metadata that could not be used, so the label falls back to the
  // GUID of its space.
  EXPECT_EQ(warning.page->guid, space_id(2).first.guid);

  // Metadata that is missing altogether still fails the section, as before.
  store.space(space_id(2)).remove(id(kMetadata));
  EXPECT_TRUE(build_section(store, "Plans.one").is_error());
}

// A page the section lists whose objects cannot be found is counted as lost, with a warning naming
// its place; the section keeps the pages it can read.
TEST(Model, APageWhoseObjectsAreMissingIsReportedNotDropped) {
  struct Case {
    const char* name;
    // Runs on a section that is already complete, so it can overwrite one object and leave the
    // rest sound.
    std::function<void(FakeStore&)> damage;
    std::size_t pages;
    // Places in the section, counted from 1.
    std::vector<std::size_t> lost;
    std::string warning;
  } cases[] = {
      {"a page space that is not in the file",
       [](FakeStore& store) {
         // No test makes space 9, so the store returns null for it. The first page is read as
         // usual, and the lost one has place 2.
         store.root().add(
             id(3), Props(K::PageSeriesNode).space_refs(P::ChildGraphSpaceElementNodes, {space_id(1), space_id(9)}));
       },
       1,
       {2},
       "page 2 of the section cannot be read: its page space cannot be found"},
      {"a page space id that does not resolve",
       [](FakeStore& store) {
         // Lists two spaces but holds the id of none.
         store.root().add(id(3), Props(K::PageSeriesNode)
                                     .number(parser::property_id(P::ChildGraphSpaceElementNodes),
                                             PropertyValue::Type::ObjectSpaceIds, 2));
       },
       0,
       {1, 2},
       "page 2 of the section cannot be read: its page space cannot be found"},
      {"a page series that is not in the file",
       [](FakeStore& store) {
         // Object 4 does not exist. How many pages the series held cannot be known, so it takes
         // one place, the first, and the page of series 3 is still read.
         store.root().add(
             id(2),
             Props(K::SectionNode).refs(P::ElementChildNodes, {id(4), id(3)}).u64(P::TopologyCreationTimeStamp, 1));
       },
       1,
       {1},
       "page 1 of the section cannot be read: its page series cannot be found"},
      {"a page series id that does not resolve",
       [](FakeStore& store) {
         // The same trick with the list of page series: a count of 1 and no reference behind it.
         store.root().add(id(2),
                          Props(K::SectionNode)
                              .number(parser::property_id(P::ElementChildNodes), PropertyValue::Type::ObjectIds, 1)
                              .u64(P::TopologyCreationTimeStamp, 1));
       },
       0,
       {1},
       "page 1 of the section cannot be read: its page series cannot be found"},
  };
  for (const auto& c : cases) {
    FakeStore store;
    add_section(store);
    page_space(store, {id(kText)}).add(id(kText), rich_text(u"Body"));
    // Has to come after add_section and page_space, which would otherwise put the sound objects
    // back.
    c.damage(store);
    auto section = build_section(store, "Plans.one");
    ASSERT_FALSE(section.is_error()) << c.name << ": " << section.error().message();
    std::size_t pages = 0;
    for (const auto& series : section->page_series) pages += series.pages.size();
    EXPECT_EQ(pages, c.pages) << c.name;
    EXPECT_EQ(section->lost_pages, c.lost) << c.name;
    // Guards the call to back() below, which is undefined on an empty list.
    ASSERT_FALSE(section->warnings.empty()) << c.name;
    // The warning about the section's GUID comes first, so the damage is described by the last
    // one.
    EXPECT_EQ(section->warnings.back().message, c.warning) << c.name;
  }
}

TEST(Model, ContentKindsOfAnElement) {
  FakeStore store;
  add_section(store);
  // The element made from this list is replaced further down, where the list node moves out of the
  // contents.
  FakeSpace& space = page_space(
      store, {id(kFirst), id(kFirst + 1), id(kFirst + 10), id(kFirst + 20), id(kFirst + 30), id(kFirst + 40)});
  // A bullet list item tagged "To do".
  space.add(id(kFirst), rich_text(u"Item").sets(P::NoteTags, 0x40003489,
                                                {std::move(Props(0)
                                                               .ref(P::NoteTagDefinitionOid, id(kFirst + 2))
                                                               .u32(P::NoteTagCreated, 5)
                                                               .u16(P::ActionItemStatus, 5))}));
  // The format text starts with its length: {1, 0x2022} is one character, the bullet. Only the
  // bullet is left in the format read back.
  space.add(id(kFirst + 1),
            Props(K::NumberListNode).u32(P::LastModifiedTime, 1).u16s(P::NumberListFormat, {1, 0x2022}));
  // The tag refers to this object for its label and type. The action item type 100 is read back
  // below as DueToday.
  space.add(id(kFirst + 2), Props(K::NoteTagSharedDefinitionContainer)
                                .text(P::NoteTagLabel, u"To do")
                                .u32(P::NoteTagPropertyStatus, 1)
                                .u16(P::NoteTagShape, 1)
                                .u16(P::ActionItemType, 100));
  // A 1x1 table whose cell holds a paragraph.
  space.add(id(kFirst + 10), Props(K::TableNode)
                                 .u32(P::LastModifiedTime, 1)
                                 .refs(P::ElementChildNodes, {id(kFirst + 11)})
                                 .u32(P::RowCount, 1)
                                 .u32(P::ColumnCount, 1)
                                 .boolean(P::TableBordersVisible, false));
  space.add(id(kFirst + 11), Props(K::TableRowNode).refs(P::ElementChildNodes, {id(kFirst + 12)}));
  // The background 0x00FF8040 has red in its low byte, so it reads back as red 0x40, green 0x80,
  // blue 0xFF.
  space.add(id(kFirst + 12), Props(K::TableCellNode)
                                 .refs(P::ElementChildNodes, {id(kFirst + 13)})
                                 .bytes(P::RgOutlineIndentDistance, indents())
                                 .u32(P::CellBackgroundColor, 0x00FF8040));
  // A cell holds elements, not text, so the paragraph needs this one around it.
  space.add(id(kFirst + 13), element({id(kFirst + 14)}));
  space.add(id(kFirst + 14), rich_text(u"Cell"));
  // A picture whose bytes are a range of the file's buffer.
  auto file = parser::make_memory_source(std::vector<std::uint8_t>{'x', 'P', 'N', 'G', 'y'});
  // The picture is in a container object of its own, which carries the bytes and the extension;
  // the image node gives the file name.
  space.add(id(kFirst + 20),
            Props(K::ImageNode).ref(P::PictureContainer, id(kFirst + 21)).text(P::ImageFilename, u"a.png"));
  space.add(id(kFirst + 21), Props(K::PictureContainer).text(P::PictureFileExtension, u".png"),
            parser::FileBlob{file, 1, 3});
  // An attachment without a name: no bytes, its container is not read.
  space.add(id(kFirst + 30),
            Props(K::EmbeddedFileNode).u32(P::LastModifiedTime, 1).ref(P::EmbeddedFileContainer, id(777)));
  // A kind the model does not build.
  space.add(id(kFirst + 40), Props(K::AuthorContainer));
  // Five contents, with the list node in a list of its own. It shows up in list_contents and is
  // not counted among the contents.
  space.add(id(kElement), element({id(kFirst), id(kFirst + 10), id(kFirst + 20), id(kFirst + 30), id(kFirst + 40)}, {},
                                  {id(kFirst + 1)}));

  auto section = build_section(store, "S.one");
  ASSERT_FALSE(section.is_error()) << section.error().message();
  const Page& page = section->page_series[0].pages[0];
  // Refers into section, as do the references taken from it below.
  const OutlineElement& e = *std::get<Outline>(page.contents[0]).items[0].element();
  ASSERT_EQ(e.contents.size(), 5u);
  ASSERT_EQ(e.list_contents.size(), 1u);
  EXPECT_EQ(e.list_contents[0].format, (std::vector<char32_t>{0x2022}));

  const auto& item = std::get<RichText>(e.contents[0]);
  ASSERT_EQ(item.note_tags.size(), 1u);
  ASSERT_TRUE(item.note_tags[0].definition);
  EXPECT_EQ(item.note_tags[0].definition->label, "To do");
  EXPECT_EQ(item.note_tags[0].definition->action_item_type.kind, ActionItemType::Kind::DueToday);
  // The status 5 is binary 101, two separate flags, and both have to come through.
  EXPECT_TRUE(item.note_tags[0].status.completed && item.note_tags[0].status.task_tag);

  const auto& table = std::get<Table>(e.contents[1]);
  EXPECT_FALSE(table.borders_visible);
  const TableCell& cell = table.rows.at(0).cells.at(0);
  EXPECT_EQ(std::get<RichText>(cell.contents.at(0).contents.at(0)).text, "Cell");
  EXPECT_EQ(cell.background_color, (parser::Color{255, 0x40, 0x80, 0xFF}));
  EXPECT_EQ(cell.indents, (std::vector<float>{1.0f}));

  const auto& image = std::get<Image>(e.contents[2]);
  ASSERT_TRUE(image.data);
  // Compares the pointers to the source, so an equal copy of the bytes would not do.
  EXPECT_EQ(image.data->source, file) << "picture bytes are shared, not copied";
  // The range starts at byte 1 and is 3 long, which takes "PNG" out of "xPNGy" and leaves the
  // bytes on both sides.
  EXPECT_EQ(image_data(image)->read_to_end().value(), (std::vector<std::uint8_t>{'P', 'N', 'G'}));
  EXPECT_EQ(image.extension, ".png");

  const auto& attachment = std::get<EmbeddedFile>(e.contents[3]);
  EXPECT_EQ(attachment.file_name, "");
  EXPECT_EQ(attachment.data.length, 0u);
  // A known kind that has no place in an element becomes unknown content and does not fail the
  // page.
  EXPECT_TRUE(std::holds_alternative<UnknownContent>(e.contents[4]));
}

// A printout's page names its document as the picture's data and its own picture of the page
// beside it; a page picture that is missing or empty leaves the document alone.
TEST(Model, APrintoutPageKeepsItsOwnPicture) {
  FakeStore store;
  add_section(store);
  FakeSpace& space = page_space(store, {id(kFirst), id(kFirst + 10), id(kFirst + 20)});
  // One buffer serves both files: bytes 0 and 1 are the document, bytes 2 to 4 the picture of the
  // page.
  auto file = parser::make_memory_source(std::vector<std::uint8_t>{'P', 'K', 'p', 'n', 'g'});
  space.add(id(kFirst + 1), Props(K::XpsContainer).text(P::PictureFileExtension, u".xps"),
            parser::FileBlob{file, 0, 2});
  space.add(id(kFirst + 2), Props(K::PictureContainer).text(P::PictureFileExtension, u".png"),
            parser::FileBlob{file, 2, 3});
  // A container without any bytes, for the case of an empty page picture.
  space.add(id(kFirst + 3), Props(K::PictureContainer));
  // The three images share the document and differ only in the object their page picture refers
  // to. The document's reference goes first, matching the order of the properties.
  auto printout = [&](std::uint32_t shown) {
    return std::move(Props(K::ImageNode)
                         .ref(P::PictureContainer, id(kFirst + 1))
                         .ref(P::WebPictureContainer14, id(shown))
                         .text(P::ImageFilename, u"Minutes.pdf"));
  };
  space.add(id(kFirst), printout(kFirst + 2));
  // No object has this number, so the reference resolves to an id but finds nothing.
  space.add(id(kFirst + 10), printout(999));
  space.add(id(kFirst + 20), printout(kFirst + 3));
  space.add(id(kElement), element({id(kFirst), id(kFirst + 10), id(kFirst + 20)}));

  auto section = build_section(store, "S.one");
  ASSERT_FALSE(section.is_error()) << section.error().message();
  const OutlineElement& e = *std::get<Outline>(section->page_series[0].pages[0].contents[0]).items[0].element();
  ASSERT_EQ(e.contents.size(), 3u);
  const auto& page = std::get<Image>(e.contents[0]);
  EXPECT_EQ(image_data(page)->read_to_end().value(), (std::vector<std::uint8_t>{'P', 'K'}));
  ASSERT_TRUE(page.shown_picture);
  EXPECT_EQ(page.shown_picture->open_reader()->read_to_end().value(), (std::vector<std::uint8_t>{'p', 'n', 'g'}));
  // The missing and the empty picture have the same outcome: no page picture, and the document
  // still there.
  for (std::size_t i : {1u, 2u}) {
    const auto& other = std::get<Image>(e.contents[i]);
    EXPECT_FALSE(other.shown_picture) << i;
    EXPECT_TRUE(other.data) << i;
  }
}

TEST(Model, WarningsCarryThePageTheyBelongTo) {
  FakeStore store;
  add_section(store);
  FakeSpace& space = page_space(store, {id(kText)});
  // Run styles: one missing object, one of the wrong kind.
  space.add(id(kText), rich_text(u"ab", {id(555), id(kOutline)}, {1}));
  // Neither bad style fails the page; each leaves a warning.
  auto section = build_section(store, "S.one");
  ASSERT_FALSE(section.is_error()) << section.error().message();
  // The section's GUID warning and one for each of the two styles, in the order of the runs.
  ASSERT_EQ(section->warnings.size(), 3u);
  EXPECT_EQ(section->warnings[1].message, "missing style for text run formatting: " + id(555).text());
  // 0x6000C is the kind of the outline that the second run names as its style.
  EXPECT_EQ(section->warnings[2].message, "Unexpected object type: 0x6000C. Using fallback style");
  for (std::size_t i = 1; i < 3; ++i) {
    ASSERT_TRUE(section->warnings[i].page);
    // The label has the title as shown, without its hidden run, and the GUID from the page
    // metadata, so a reader can find the page.
    EXPECT_EQ(section->warnings[i].page->title, "Plan");
    EXPECT_EQ(section->warnings[i].page->guid, kPageGuid);
  }
  const RichText& text = text_at(section->page_series[0].pages[0]);
  // Two runs went in and one style comes out. It carries the values of the fallback: language 1033
  // and the ANSI character set.
  ASSERT_EQ(text.run_styles.size(), 1u);
  EXPECT_EQ(text.run_styles[0].language_code, 1033u);
  EXPECT_EQ(text.run_styles[0].charset, Charset::Ansi);
}

TEST(Model, EmbeddedRunsShareTheSlotList) {
  FakeStore store;
  add_section(store);
  FakeSpace& space = page_space(store, {id(kText)});
  // Run 0: an ink space (stays off the slot list); run 1: an ink drawing from slot 0; run 2: a line
  // break; run 3: a drawing whose slot lies past the list.
  space.add(
      id(50),
      Props(K::ParagraphStyleObject).boolean(P::TextRunIsEmbeddedObject, true).u32(P::EmbeddedObjectType, 0x20026));
  // Has no EmbeddedObjectType, and a run like this is read as an ink drawing. It is used for two
  // runs, so only the slot can tell them apart.
  space.add(id(51), Props(K::ParagraphStyleObject).boolean(P::TextRunIsEmbeddedObject, true));
  space.add(
      id(52),
      Props(K::ParagraphStyleObject).boolean(P::TextRunIsEmbeddedObject, true).u32(P::EmbeddedObjectType, 0x20027));
  // The drawing in the only slot. It has no strokes, just a box by which the test knows it again.
  space.add(id(60), Props(K::InkDataNode).refs(P::InkStrokes, {}).u32s(P::InkBoundingBox, {0, 0, 10, 20}));
  // Each run needs a data set of its own, matched by position, even where its size is not looked
  // at.
  auto run = [](float width) {
    return std::move(Props(0).f32(P::EmbeddedInkSpaceWidth, width).f32(P::EmbeddedInkSpaceHeight, 2));
  };
  // Four runs need three bounds and four data sets, but the slot list has one entry. Only drawings
  // take a slot: run 0 takes none, run 1 takes slot 0, run 2 takes none, and run 3 would need slot
  // 1. If the ink space took a slot, the drawing of run 1 would be lost.
  space.add(id(kText), rich_text(u"text dropped", {id(50), id(51), id(52), id(51)}, {1, 2, 3})
                           .refs(P::TextRunDataObject, {id(60)})
                           .sets(P::TextRunData, 0x40003499, {run(7), run(1), run(1), run(1)}));
  auto section = build_section(store, "S.one");
  ASSERT_FALSE(section.is_error()) << section.error().message();
  const RichText& text = text_at(section->page_series[0].pages[0]);
  // The runs stand for embedded objects, and the characters they cover do not remain as text.
  EXPECT_EQ(text.text, "");
  // Three of the four runs: the drawing without a slot is left out and does not fail the page.
  ASSERT_EQ(text.embedded_objects.size(), 3u);
  // The width 7 is in the first data set only, so it shows that data sets and runs are paired by
  // position.
  EXPECT_EQ(std::get<InkSpace>(text.embedded_objects[0]).width, 7.0f);
  const auto& ink = std::get<EmbeddedInk>(text.embedded_objects[1]);
  EXPECT_EQ(ink.ink.bounding_box, (InkBoundingBox{0, 0, 10, 20}));
  EXPECT_TRUE(std::holds_alternative<InkLineBreak>(text.embedded_objects[2]));
}

TEST(Model, RecognisedWordsReachTheirStrokes) {
  FakeStore store;
  add_section(store);
  FakeSpace& space = page_space(store, {id(kFirst)});
  // Replaces the titled page with one that has ink beside its outline and names the root of the
  // recognised text. The ink is therefore the second content of the page.
  space.add(id(kPage), Props(K::PageNode)
                           .refs(P::ElementChildNodes, {id(kOutline), id(kFirst + 1)})
                           .ref(P::PageRecognizedTextContainer, id(kFirst + 20)));
  space.add(id(kFirst), rich_text(u"Body"));
  // The scale of 2 applies to x only, and the expected points show it.
  space.add(id(kFirst + 1), Props(K::InkContainer).ref(P::InkData, id(kFirst + 2)).f32(P::InkScalingX, 2));
  space.add(id(kFirst + 2), Props(K::InkDataNode).refs(P::InkStrokes, {id(kFirst + 3)}));
  // Path: 4 values (count 4 -> 8), x = 5, 6 and y = 7, 8.
  space.add(id(kFirst + 3), Props(K::InkStrokeNode)
                                .bytes(P::InkPath, {8, 10, 12, 14, 16})
                                .u8(P::InkBias, 0)
                                .ref(P::InkStrokeProperties, id(kFirst + 4)));
  std::vector<std::uint8_t> dims;
  // Each dimension is an entry of 32 bytes: a GUID in the stored field layout and 16 zero bytes.
  // Having two of them splits the four path values into two lists of two, x first.
  for (const char* g : {"598a6a8f-52c0-4ba0-93af-af357411a561", "b53f9f75-04e0-4498-a7ee-c30dbb5a9011"}) {
    auto guid = parser::guid_constant(g).bytes;
    std::swap(guid[0], guid[3]);
    std::swap(guid[1], guid[2]);
    std::swap(guid[4], guid[5]);
    std::swap(guid[6], guid[7]);
    dims.insert(dims.end(), guid.begin(), guid.end());
    // Fills the entry up to its 32 bytes; without this the second GUID would start at the wrong
    // place.
    dims.resize(dims.size() + 16, 0);
  }
  // The bytes in dims must be complete before this call, which takes a copy of them.
  space.add(id(kFirst + 4),
            Props(K::StrokePropertiesNode).f32(P::InkHeight, 3).f32(P::InkWidth, 4).bytes(P::InkDimensions, dims));
  // Root -> line -> word recognised from stroke kFirst + 3.
  space.add(id(kFirst + 20), Props(K::RecognizedTextRoot).refs(P::RecognizedTextChildNodes, {id(kFirst + 21)}));
  space.add(id(kFirst + 21), Props(K::RecognizedTextLine).refs(P::RecognizedTextChildNodes, {id(kFirst + 22)}));
  // A stroke reference is 20 bytes long, with the number of the stroke's object in the last four,
  // low byte first. The number 103 fits in the byte at 16.
  std::vector<std::uint8_t> strokes(20, 0);
  strokes[16] = kFirst + 3;
  // The length 6 is given because the text has a zero inside it; without it the string would end
  // after "hi". The number in the cast is the property the known ids call
  // RecognizedTextStrokeReferences.
  space.add(id(kFirst + 22), Props(K::RecognizedTextWord)
                                 .text(P::RecognizedText, std::u16string(u"hi\0hey", 6))
                                 .bytes(static_cast<P>(0x1C0035DF), strokes));
  auto section = build_section(store, "S.one");
  ASSERT_FALSE(section.is_error()) << section.error().message();
  const Page& page = section->page_series[0].pages[0];
  ASSERT_TRUE(page.recognized_text);
  // The first index is the line and the second the word. The zero in the stored text separates the
  // alternatives.
  EXPECT_EQ(page.recognized_text->at(0).at(0).alternatives, (std::vector<std::string>{"hi", "hey"}));
  const Ink& ink = std::get<Ink>(page.contents.at(1));
  ASSERT_EQ(ink.strokes.size(), 1u);
  // The path bytes after the count are twice their values: 10, 12, 14, 16 give 5, 6, 7, 8. The x
  // values 5 and 6 are doubled by the scale, the y values 7 and 8 are not.
  EXPECT_EQ(ink.strokes[0].path, (std::vector<InkPoint>{{10, 7}, {12, 8}}));
  ASSERT_TRUE(ink.strokes[0].recognized_word);
  // The number of the word's object id, 122, and not its position in the line.
  EXPECT_EQ(ink.strokes[0].recognized_word->word_index, kFirst + 22);
}

// Content that nests without end fails its page with a clear error instead of exhausting the stack.
TEST(Model, NestingFailsWithAnErrorNotACrash) {
  struct Case {
    const char* name;
    // Changes a page that would open as it is, so the expected error can come only from the
    // change.
    std::function<void(FakeSpace&)> shape;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"element listing itself as a child", [](FakeSpace& s) { s.add(id(kElement), element({}, {id(kElement)})); },
       "Malformed OneNote data: maximum content nesting depth exceeded"},
      {"table whose cell holds the element that holds it",
       [](FakeSpace& s) {
         // Closes a loop through four kinds of object: element, table, row, cell and back to the
         // same element. The depth has to be carried through tables for the limit to stop it.
         s.add(id(kElement), element({id(kFirst)}));
         s.add(id(kFirst), Props(K::TableNode)
                               .u32(P::LastModifiedTime, 1)
                               .refs(P::ElementChildNodes, {id(kFirst + 1)})
                               .u32(P::RowCount, 1)
                               .u32(P::ColumnCount, 1));
         s.add(id(kFirst + 1), Props(K::TableRowNode).refs(P::ElementChildNodes, {id(kFirst + 2)}));
         s.add(id(kFirst + 2), Props(K::TableCellNode)
                                   .refs(P::ElementChildNodes, {id(kElement)})
                                   .bytes(P::RgOutlineIndentDistance, indents()));
       },
       "Malformed OneNote data: maximum content nesting depth exceeded"},
      {"ink group containing itself",
       [](FakeSpace& s) {
         s.add(id(kElement), element({id(kFirst)}));
         // Ink groups have a limit and a message of their own, apart from the one for elements.
         s.add(id(kFirst), Props(K::InkContainer).refs(P::ContentChildNodes, {id(kFirst)}));
       },
       "Malformed OneNote data: maximum ink nesting depth exceeded"},
      {"elements naming their child twice, 25 deep",
       [](FakeSpace& s) {
         // No loop here: each level names the next one twice, so the last element would be built 2
         // to the power of 25 times, about 33 million. The depth stays within its limit, and only
         // a count of the items can stop it.
         for (std::uint32_t level = 0; level < 25; ++level)
           s.add(id(kFirst + level), element({}, {id(kFirst + level + 1), id(kFirst + level + 1)}));
         // The chain ends in an empty element, so no reference is missing and the number of items
         // is the only reason to fail.
         s.add(id(kFirst + 25), element({}));
         s.add(id(kElement), element({}, {id(kFirst)}));
       },
       "Malformed OneNote data: page content has too many items"},
      {"ink groups naming their child many times",
       [](FakeSpace& s) {
         s.add(id(kElement), element({id(kFirst)}));
         // Each of the 16 levels names the next eight times, which would give 8 to the power of 16
         // groups at the bottom. The error shows that the limit on items covers ink groups too.
         for (std::uint32_t level = 0; level < 16; ++level)
           s.add(id(kFirst + level),
                 Props(K::InkContainer).refs(P::ContentChildNodes, std::vector<ExGuid>(8, id(kFirst + level + 1))));
         s.add(id(kFirst + 16), Props(K::InkContainer));
       },
       "Malformed OneNote data: page content has too many items"},
      {"outline item of a paragraph kind", [](FakeSpace& s) { s.add(id(kOutline), outline({id(kText)})); },
       "Malformed OneNote data: invalid outline item type: RichTextNode"},
      {"element content of an unknown kind",
       [](FakeSpace& s) {
         s.add(id(kElement), element({id(kFirst)}));
         // This number is not a known kind and fails the page, while a known kind out of place, as
         // in the test of content kinds, becomes unknown content.
         s.add(id(kFirst), Props(0x12345u));
       },
       "Malformed OneNote data: invalid property set id: 0x12345"},
      {"note tag without its definition",
       [](FakeSpace& s) {
         // No object has the number 404. A missing run style gives a warning, but a missing tag
         // definition is an error.
         s.add(id(kText), rich_text(u"t").sets(P::NoteTags, 0x40003489,
                                               {std::move(Props(0)
                                                              .ref(P::NoteTagDefinitionOid, id(404))
                                                              .u32(P::NoteTagCreated, 1)
                                                              .u16(P::ActionItemStatus, 0))}));
       },
       "Malformed OneNote data: note tag definition is missing"},
  };
  for (const auto& c : cases) {
    FakeStore store;
    add_section(store);
    FakeSpace& space = page_space(store, {id(kText)});
    space.add(id(kText), rich_text(u"Body"));
    // Comes last, so that its objects replace those of the sound page.
    c.shape(space);
    auto section = build_section(store, "S.one");
    // The error of one page's content fails the whole section, unlike a page whose space is
    // missing, which is only counted as lost.
    ASSERT_TRUE(section.is_error()) << c.name;
    EXPECT_EQ(section.error().message(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tovrin::onenote::test
