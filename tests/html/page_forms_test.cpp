// The exact markup the page writers produce, over small models built here.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "html/page/page.h"
#include "html/templates.h"

namespace tovrin::html {
namespace {

using namespace onenote;

// A folder of the test's own: ctest runs the cases of this file side by side.
std::string unique_folder() {
  // mkdtemp replaces the six X in place and creates the folder, so the pattern has to be a
  // writable string. The pointer it returns points into that string and is copied into the result
  // before the pattern goes away.
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrin-html-forms-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// GoogleTest builds a new fixture for each test, so CSS rules, taken file names and picture
// numbers start afresh. Members are initialised in the order they are declared, so section and
// folder must stand before context. The destructor also copes with tests that have already deleted
// the folder, since remove_all on a missing path does nothing.
struct PageFixture : ::testing::Test {
  SectionContext section;
  std::string folder = unique_folder();
  PageContext context{folder, section, {}, {}, {}, false, 0};
  ~PageFixture() override { std::filesystem::remove_all(folder); }
};

TEST(StyleHelpers, LengthsEscapesAndStyles) {
  // Lengths count 48 pixels to the unit and are rounded to whole pixels: 0.2 gives 9.6 and so
  // 10px, 13 gives 624px. A negative zero keeps its sign in the text.
  EXPECT_EQ(px_length(0.2f), "10px");
  EXPECT_EQ(px_length(0.25f), "12px");
  EXPECT_EQ(px_length(13.0f), "624px");
  EXPECT_EQ(px_length(-0.0f), "-0px");
  EXPECT_EQ(html_escape("a<b & \"c\" 'd'"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;");
  // Filled with font-weight first, yet color is written first in both forms: the output follows
  // the property names, which keeps the markup stable whatever order the styles were set in.
  StyleMap map{{"font-weight", "bold"}, {"color", "rgb(0,0,0)"}};
  EXPECT_EQ(style_declarations(map), "color: rgb(0,0,0); font-weight: bold;");
  EXPECT_EQ(style_attributes(map), "color=\"rgb(0,0,0)\" font-weight=\"bold\"");
  EXPECT_EQ(style_attribute({}), "style=\"\"");
  EXPECT_EQ(font_family_value("Calibri Light"), "\"Calibri Light\", sans-serif");
  EXPECT_EQ(font_family_value("calibri"), "calibri");
  // Bits are read from the lowest up: 0x06 is binary 110, so flag 0 is false and flags 1 and 2 are
  // true. The second argument cuts the result to three flags.
  EXPECT_EQ(bit_flags({0x06}, 3), (std::vector<bool>{false, true, true}));
  // Six of the eight signature bytes are not enough.
  EXPECT_FALSE(has_png_signature({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}));
}

TEST(StyleHelpers, TextStyleToCss) {
  struct Case {
    ParagraphStyling style;
    std::string css;
  };
  // Math formatting suppresses the bold style, so no declaration is left.
  ParagraphStyling bold_math;
  bold_math.bold = true;
  bold_math.math_formatting = true;
  ParagraphStyling both;
  // Each pair shares one CSS property, so one of the two has to win: line-through over underline,
  // and sub over super.
  both.underline = both.strikethrough = both.superscript = both.subscript = true;
  ParagraphStyling sized;
  // Font sizes are stored in half points, so 21 becomes 10.5pt. An exact line spacing of 0 is
  // still written, as line-height: 17px, and does not collapse the line.
  sized.font_size = 21;
  sized.paragraph_line_spacing_exact = 0.0f;
  ParagraphStyling coloured;
  // A Manual colour is written and an Auto one is left out, even though the Auto highlight here
  // carries the components 1, 2 and 3. The font name goes in as stored, without the quotes that
  // font_family_value adds.
  coloured.font_color = ColorRef{ColorRef::Kind::Manual, 255, 0, 0};
  coloured.highlight = ColorRef{ColorRef::Kind::Auto, 1, 2, 3};
  coloured.font = "Times New Roman";
  const Case cases[] = {
      {bold_math, ""},
      {both, "text-decoration: line-through; vertical-align: sub;"},
      {sized, "font-size: 10.5pt; line-height: 17px;"},
      {coloured, "color: rgb(255,0,0); font-family: Times New Roman;"},
  };
  for (const auto& c : cases) EXPECT_EQ(style_declarations(styling_to_css(c.style)), c.css);
}

TEST(Templates, EscapingAndLinks) {
  // The rules are passed as .b, .a li, .a and must come out sorted by selector. 946684800 is
  // midnight UTC on 1 January 2000, written as plain seconds.
  std::string page = render_page_template("{id}", "Tom & Jerry's <Notes>", 946684800, 0, "BODY",
                                          {{".b", {{"x", "1"}}}, {".a li", {{"y", "2"}}}, {".a", {{"z", "3"}}}});
  EXPECT_NE(page.find("<title>Tom &amp; Jerry&apos;s &lt;Notes&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<meta name=\"X-Created-Time\" content=\"946684800\"/>"), std::string::npos);
  EXPECT_NE(page.find(".a { z: 3; }\n.a li { y: 2; }\n.b { x: 1; }\n"), std::string::npos);
  EXPECT_NE(page.find("<body>\n\nBODY\n\n"), std::string::npos);

  // A link goes through two different encodings. The path is percent-encoded, with the full stop
  // as %2E and the slash kept as separator, while the label uses numeric references such as &#38;
  // where the page title above uses named ones. The level 2 becomes the class l2.
  std::string section = render_section_template("S", {{"Tom & Jerry's <Notes>", "My Notes/Untitled Page 1.html", 2}});
  EXPECT_NE(
      section.find("        <li><a href=\"My%20Notes/Untitled%20Page%201%2Ehtml\" target=\"content\" class=\"l2\" "
                   "title=\"Tom &#38; Jerry&#39;s &#60;Notes&#62;\">Tom &#38; Jerry&#39;s &#60;Notes&#62;</a></li>\n"),
      std::string::npos);
  EXPECT_NE(section.find(kSectionFrame), std::string::npos);
  // Links on the section page open in the target content, and links on the notebook page open in
  // the target section. Neither page may carry the name that belongs to the other.
  EXPECT_EQ(section.find("name=\"section\""), std::string::npos);

  // The flag in front marks a group, which is written as plain text without a link and needs
  // neither path nor colour. The last number is the depth and becomes the left margin in rem. The
  // page adds .html to the path itself, and the alpha value is written in its shortest form, 1 or
  // 0.5.
  std::string notebook =
      render_notebook_template("Work", {{false, "Plans", "Work/Plans", TabColour{204, 0, 0, 1.0f}, 0},
                                        {true, "Old", {}, std::nullopt, 0},
                                        {false, "2019", "Work/Old/2019", TabColour{1, 2, 3, 0.5f}, 1}});
  EXPECT_NE(
      notebook.find("    <li style=\"margin-left: 0rem; border-left-color: rgba(204, 0, 0, 1);\">\n"
                    "        <a href=\"Work/Plans.html\" target=\"section\" title=\"Plans\">Plans</a>\n    </li>\n"
                    "<li class=\"group\" style=\"margin-left: 0rem;\">Old</li>"
                    "    <li style=\"margin-left: 1rem; border-left-color: rgba(1, 2, 3, 0.5);\">"),
      std::string::npos);
  EXPECT_NE(notebook.find(kNotebookFrame), std::string::npos);
  EXPECT_EQ(notebook.find("name=\"content\""), std::string::npos);
}

// Builds an element holding exactly one RichText. Tests further down rely on that when they fetch
// contents[0] as RichText to attach tags.
OutlineElement text_element(std::string text) {
  RichText rich;
  rich.text = std::move(text);
  OutlineElement element;
  element.contents.push_back(rich);
  return element;
}

TEST_F(PageFixture, TitleBlockAndOutlineBoxes) {
  Page page;
  page.identifier = "{P}";
  // The title object exists but has no text, so the title element falls back to Untitled Page.
  page.title = Title{};
  page.title->offset_horizontal = 1;
  page.title->offset_vertical = 1;
  Outline plain;
  Outline user_sized;
  // A size set by the user is written as width, any other as max-width; both are 624px here. The
  // offset of 2 gives top: 96px and makes the box absolute, while the outline without offsets
  // stays in the flow.
  user_sized.is_layout_size_set_by_user = true;
  user_sized.offset_vertical = 2;
  page.contents = {plain, user_sized};
  // Just the creation time is set, and both time fields of the page must show it.
  page.created = parser::DateTime{2000, 1, 1, 0, 0};
  auto html = render_page(context, page);
  ASSERT_TRUE(html);
  EXPECT_NE(
      html->find("<body>\n\n<div class=\"title\" style=\"left: 96px; position: absolute; top: 72px;\"></div>"
                 "<div class=\"container-outline\" style=\"max-width: 624px;\"></div>"
                 "<div class=\"container-outline\" style=\"position: absolute; top: 96px; width: 624px;\"></div>"),
      std::string::npos);
  EXPECT_NE(html->find("<title>Untitled Page</title>"), std::string::npos);
  EXPECT_NE(html->find("content=\"946684800\"/>\n    <meta name=\"X-Updated-Time\" content=\"946684800\"/>"),
            std::string::npos);
}

TEST_F(PageFixture, ElementsIndentAndParagraphForms) {
  struct Case {
    std::string text;
    std::optional<std::string> style_id;
    std::string expected;
  };
  // Empty text becomes a no-break space, so the paragraph is not empty in the markup. CR and LF
  // count as one break each, which is why the pair gives two br elements. Spaces at the start of a
  // new line turn into no-break spaces, as HTML would otherwise collapse them. The gap in the h1
  // tag is where its attributes would go.
  const Case cases[] = {
      {"", std::nullopt, "\xC2\xA0"},
      {"a\r\nb", std::nullopt, "a<br><br>b"},
      {"a\n  b", std::nullopt,
       "a<br>\xC2\xA0\xC2\xA0"
       "b"},
      {"x", "h1", "<h1 >x</h1>"},
      {"x", "PageTitle", "x"},
      // Only a plain tag name becomes an element.
      {"x", "p onclick=alert(1)", "x"},
      {"x", "h1><script", "x"},
      // The auto-link's href copy keeps the escaped ampersand and escapes the quote.
      {"https://x/?a=1&b=\"2\"", std::nullopt,
       "<a href=\"https://x/?a=1&amp;b=&quot;2&quot;\">https://x/?a=1&amp;b=\"2\"</a>"},
  };
  for (const auto& c : cases) {
    RichText rich;
    rich.text = c.text;
    rich.paragraph_style.style_id = c.style_id;
    auto html = render_rich_text(context, rich);
    ASSERT_TRUE(html);
    EXPECT_EQ(*html, c.expected) << c.text;
  }
  // The last argument lists indents by level, and the element is drawn at level 1. Its entry 0.5
  // gives 0.5 * 48 = 24px.
  auto element = render_outline_element(context, text_element("t"), 0, 1, {0, 0.5f});
  ASSERT_TRUE(element);
  EXPECT_EQ(*element, "<div class=\"outline-element\" style=\"margin-left: 24px;\">t</div>\n");
  // Level 1 has no entry in this list, so the margin falls back to 36px, which is 0.75 * 48.
  element = render_outline_element(context, text_element("t"), 0, 1, {0});
  EXPECT_EQ(*element, "<div class=\"outline-element\" style=\"margin-left: 36px;\">t</div>\n");
}

TEST_F(PageFixture, TextRuns) {
  ParagraphStyling hidden;
  hidden.hidden = true;
  ParagraphStyling shown;
  shown.hyperlink_protected = true;
  ParagraphStyling plain;
  plain.bold = true;
  // Carries the link target from one run to the next, so the order of the calls below matters.
  std::string address;
  // U+FDDF followed by HYPERLINK marks a field code. The hidden run prints nothing and leaves its
  // target in address.
  EXPECT_EQ(render_text_run("\xEF\xB7\x9FHYPERLINK \"https://x/?a=1&b=2\"", &hidden, address), "");
  // The first visible run uses the target up, so the same call on the next line gives bare text.
  // Without that, everything after a link would be linked as well.
  EXPECT_EQ(render_text_run("site", &shown, address), "<a href=\"https://x/?a=1&amp;b=2\" style=\"\">site</a>");
  EXPECT_EQ(render_text_run("site", &shown, address), "site");
  // Linking works on text that is already escaped and so looks for the escaped brackets. In the
  // other order, the new anchor tags would themselves be escaped. A space inside the brackets
  // means the text is not taken as an address.
  EXPECT_EQ(link_bracketed_urls(escape_text("see <https://x/a>")),
            "see &lt;<a href=\"https://x/a\">https://x/a</a>&gt;");
  EXPECT_EQ(link_bracketed_urls(escape_text("see <https://x y>")), "see &lt;https://x y&gt;");
  // The trailing spaces stay outside the anchor, and the run's style moves onto the anchor.
  EXPECT_EQ(render_text_run("https://x  ", &plain, address),
            "<a href=\"https://x\" style=\"font-weight: bold;\">https://x</a>  ");

  // A run boundary inside a surrogate pair fails the paragraph.
  RichText split;
  // Run boundaries count UTF-16 units: a is unit 0 and the emoji takes units 1 and 2, so a
  // boundary at 2 cuts it in half.
  split.text = "a\xF0\x9F\x98\x80";
  split.run_boundaries = {2};
  split.run_styles = {plain, plain};
  auto failed = render_rich_text(context, split);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Failed to parse rich text contents");
}

TEST_F(PageFixture, ListsGroupAndTag) {
  OutlineElement bullet = text_element("b");
  List list;
  list.format = {U'\u2022'};
  bullet.list_contents.push_back(list);
  OutlineElement numbered = text_element("n");
  List roman;
  // The value 0xFFFD stands for the number, and the 1 after it comes out as upper-roman. The
  // restart value becomes the start attribute.
  roman.format = {0xFFFD, 1, U'.'};
  roman.restart = 3;
  numbered.list_contents.push_back(roman);
  OutlineElement tagged = text_element("t");
  std::get<RichText>(tagged.contents[0]).note_tags.push_back(NoteTag{NoteTagDefinition{}, std::nullopt, {}});
  OutlineElement wing = text_element("w");
  List arrow;
  // Code 0x7D in this symbol font has to be shown as U+25B6 in an ordinary font, because the same
  // code in Calibri would be a closing brace.
  arrow.format = {0x7D};
  arrow.marker_font = "Wingdings 3";
  arrow.font_size = 30;
  wing.list_contents.push_back(arrow);

  // The order is chosen to force group changes: numbered, bullet, tagged, arrow, plain. The plain
  // bullet takes no list class, so the arrow list is list-1 and not list-2, and the last element
  // closes the list and becomes a div.
  std::vector<OutlineItem> items = {{numbered}, {bullet}, {tagged}, {wing}, {text_element("p")}};
  auto html = render_item_sequence(context, items, 0, 1, {});
  ASSERT_TRUE(html);
  EXPECT_EQ(
      html->find(
          "<ol class=\"list-0\" start=\"3\" style=\"left: -10px; list-style-type: upper-roman; position: relative;\">"),
      0u);
  EXPECT_NE(html->find("</li>\n</ol><ul class=\"tagged-list\"><li"), std::string::npos);
  EXPECT_NE(html->find("</ul><ul class=\"list-1\" style=\"left: -10px; position: relative;\">"), std::string::npos);
  EXPECT_NE(html->find("</ul><div class=\"outline-element\""), std::string::npos);
  EXPECT_EQ(style_declarations(context.css_rules.at(".list-1 li::marker")),
            "content: '\xE2\x96\xB6'; font-family: Calibri; font-size: 9pt;");
  // The padding gives back the 10px by which left: -10px shifted the list.
  EXPECT_EQ(style_declarations(context.css_rules.at(".list-0 li")), "padding-left: 10px;");
  EXPECT_FALSE(context.css_rules.contains(".list-0 li::marker"));
}

// A bulleted line with a checkbox shows the box in place of its bullet; other tags keep the bullet.
TEST_F(PageFixture, CheckboxItemsDropTheirBullet) {
  // The elements it builds differ in nothing but the tag shape, so a difference in class can come
  // from the shape alone.
  auto tagged_bullet = [](NoteTagShape shape) {
    OutlineElement element = text_element("x");
    List bullet;
    bullet.format = {U'\u2022'};
    element.list_contents.push_back(bullet);
    NoteTagDefinition definition;
    definition.shape = shape;
    std::get<RichText>(element.contents[0]).note_tags.push_back(NoteTag{definition, std::nullopt, {}});
    return element;
  };
  auto checked = render_outline_element(context, tagged_bullet(NoteTagShape::BlueCheckBox2), 0, 1, {});
  ASSERT_TRUE(checked);
  EXPECT_TRUE(checked->starts_with("<li class=\"outline-element checkbox-item\"")) << *checked;
  auto starred = render_outline_element(context, tagged_bullet(NoteTagShape::YellowStar), 0, 1, {});
  ASSERT_TRUE(starred);
  // The closing quote is part of the check: it rules out a second class on the item.
  EXPECT_TRUE(starred->starts_with("<li class=\"outline-element\"")) << *starred;
}

TEST_F(PageFixture, NoteTagIcons) {
  NoteTagDefinition box;
  box.shape = NoteTagShape::GreenCheckBox;
  box.highlight_color = ColorRef{ColorRef::Kind::Manual, 255, 255, 0};
  NoteTag done{box, std::nullopt, {}};
  // A completed check box is reported as checked in its aria attribute and its title.
  done.status.completed = true;
  NoteTagDefinition glyph;
  glyph.shape = NoteTagShape::Home;
  NoteTagDefinition square;
  square.shape = NoteTagShape::RedSquare;
  // The highlight of the first tag colours the div around the whole line. Icon classes are
  // numbered just for icons that need a fill rule: Home takes none, so the square after it gets
  // icon-1.
  std::string html =
      wrap_with_note_tags(context, {done, NoteTag{glyph, std::nullopt, {}}, NoteTag{square, std::nullopt, {}}}, "X");
  EXPECT_EQ(
      html.find("<div style=\"background-color: rgb(255,255,0);\"><span aria-checked=\"true\" aria-disabled=\"true\" "
                "class=\"note-tag-icon icon-0 -checkbox -large\" role=\"checkbox\"><svg"),
      0u);
  EXPECT_NE(html.find("<title>Checked</title>"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"note-tag-icon -normal\"><svg"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"note-tag-icon icon-1 -large\"><svg"), std::string::npos);
  EXPECT_TRUE(html.ends_with("</span>X</div>"));
  EXPECT_EQ(style_declarations(context.css_rules.at(".icon-0 > svg, .icon-0 > img")), "fill: #369950;");
  EXPECT_EQ(style_declarations(context.css_rules.at(".icon-1 > svg, .icon-1 > img")), "fill: #db5b4d;");
  // Without tags, the content comes back with no div around it. Compare the last check of this
  // test, where a tag that has no shape, label or highlight still adds an empty div.
  EXPECT_EQ(wrap_with_note_tags(context, {}, "X"), "X");
  // A tag keeps its name, escaped; one without an icon leaves an empty mark with its name.
  NoteTagDefinition named;
  named.shape = NoteTagShape::YellowStar;
  // The quotes in the label must be escaped, or they would end the data-tag-name attribute early.
  named.label = "Important <\"now\">";
  NoteTagDefinition highlight;
  highlight.label = "Remember for later";
  highlight.highlight_color = ColorRef{ColorRef::Kind::Manual, 255, 255, 0};
  html = wrap_with_note_tags(context, {NoteTag{named, std::nullopt, {}}, NoteTag{highlight, std::nullopt, {}}}, "X");
  EXPECT_NE(html.find("data-tag-name=\"Important &lt;&quot;now&quot;&gt;\"><svg"), std::string::npos) << html;
  EXPECT_NE(html.find("<span class=\"note-tag-icon -none\" data-tag-name=\"Remember for later\"></span>X</div>"),
            std::string::npos)
      << html;
  EXPECT_EQ(wrap_with_note_tags(context, {NoteTag{NoteTagDefinition{}, std::nullopt, {}}}, "X"),
            "<div style=\"\">X</div>");
}

Ink drawing(std::vector<InkStroke> strokes) {
  Ink ink;
  ink.strokes = std::move(strokes);
  return ink;
}

TEST(InkSvg, ViewBoxPathAndEmptyDrawings) {
  InkStroke dot;
  dot.path = {{1000, 2000}};
  InkGroup group{false, {}, {}};
  // A group to which nothing was added gives no svg element at all.
  EXPECT_EQ(flush_ink_group(group), "");
  // Ink coordinates are divided by 2540 / 96, about 26.458. The point 1000, 2000 lies at 37.80,
  // 75.59 and the path starts at it cut to whole pixels, 37 and 75. The box starts a little to the
  // left and above, at 35.15 and 72.94. A stroke of one point gets a segment of zero length.
  add_to_ink_group(group, drawing({dot}), std::nullopt);
  EXPECT_EQ(
      flush_ink_group(group),
      "<svg style=\"height: 7px; left: 35.15px; pointer-events: none; position: absolute; top: 72.94px; width: 7px;\" "
      "viewBox=\"35.15 72.94 7 7\"><path d=\"M 37 75 l 0 0\" fill=\"none\" opacity=\"1.00\" stroke=\"WindowText\" "
      "stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"0\" /></svg>");
  // A drawing whose strokes all lack points draws nothing and writes no infinite numbers.
  InkStroke empty;
  add_to_ink_group(group, drawing({empty, empty}), std::nullopt);
  // Also shows that a flush empties the group: the dot from above is not drawn a second time.
  EXPECT_EQ(flush_ink_group(group), "");
  InkStroke line;
  // The offsets are picked to divide evenly: 13.229167 / 26.458 is 0.5 and -33.0729175 / 26.458 is
  // -1.25. Unlike the starting point, offsets keep their fraction.
  line.path = {{0, 0}, {13.229167f, -33.0729175f}};
  line.transparency = 128;
  // The lowest byte is red: 0x00030201 reads as rgb(1, 2, 3). The dot above has no colour set and
  // gets WindowText.
  line.color = 0x00030201;
  // The second argument shifts the start of the path: 1060 / 26.458 is 40.06, written as 40.
  EXPECT_EQ(ink_path_data(line, 1060.0f, 0), "M 40 0 l 0.5 -1.25");
  add_to_ink_group(group, drawing({line, empty}), std::nullopt);
  std::string svg = flush_ink_group(group);
  EXPECT_NE(svg.find("opacity=\"0.50\" stroke=\"rgb(1, 2, 3)\""), std::string::npos);
  // The space before the closing quote remains from joining the path of the line with the empty
  // path of the stroke that has no points. That stroke must not stretch the box either, hence the
  // search for inf.
  EXPECT_NE(svg.find("l 0.5 -1.25 \""), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

TEST_F(PageFixture, TableForms) {
  Table table;
  // Three columns with two widths. Locked flags are read from the lowest bit, so 0x06 locks
  // columns 1 and 2. Column 0 is not locked and gets no width, column 1 gets 2 * 48 = 96px, and
  // column 2 has no stored width and gets 0px.
  table.column_count = 3;
  table.column_widths = {1, 2};
  table.locked_columns = {0x06};
  TableRow row;
  TableCell yellow;
  // Alpha comes first in this colour, so the four values mean opaque yellow.
  yellow.background_color = parser::Color{255, 255, 255, 0};
  yellow.contents.push_back(text_element("a"));
  // The row is filled up with empty cells to the column count, so all three columns appear.
  row.cells = {yellow};  // fewer cells than columns
  table.rows = {row};
  auto html = render_table(context, table);
  ASSERT_TRUE(html);
  EXPECT_EQ(*html,
            "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border: 1pt solid #A3A3A3; "
            "border-collapse: collapse;\">"
            "<tr><td style=\"background: rgb(255, 255, 0); min-width: 48px; padding: 2pt; vertical-align: top;\">"
            "<div class=\"outline-element\" style=\"margin-left: 36px;\">a</div>\n</td>"
            "<td style=\"min-width: 48px; padding: 2pt; vertical-align: top; width: 96px;\"></td>"
            "<td style=\"min-width: 48px; padding: 2pt; vertical-align: top; width: 0px;\"></td></tr></table>");
  // Hidden borders remove both the border attribute and the border declaration. A table without
  // rows is still written as an empty table.
  table.borders_visible = false;
  table.rows.clear();
  EXPECT_EQ(*render_table(context, table),
            "<table cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse;\"></table>");
}

TEST_F(PageFixture, DeepNestingIsRefused) {
  OutlineElement element = text_element("leaf");
  // Works from the leaf outwards: each turn makes the element so far the only child of a new
  // parent. The result has kMaxRenderDepth + 5 parents above the leaf, beyond what the renderer
  // accepts.
  for (int i = 0; i < kMaxRenderDepth + 5; ++i) {
    OutlineElement parent = text_element("p");
    parent.children.push_back(OutlineItem{std::move(element)});
    element = std::move(parent);
  }
  auto html = render_outline_element(context, element, 0, 0, {});
  // Too much depth must fail the whole call, not leave out the inner part without notice.
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error().message, "Page content is nested too deeply");
}

}  // namespace
}  // namespace tovrin::html

namespace tovrin::html {
namespace {

TEST_F(PageFixture, PicturesAndFilesStayInTheOutputFolder) {
  // The output folder is gone before the first picture, so the writer has to create it itself.
  std::filesystem::remove_all(folder);
  auto source = parser::make_memory_source({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
  struct Case {
    std::optional<std::string> file_name;
    std::optional<std::string> extension;
    std::string src;
  };
  // The cases share one folder and build on each other. Slashes are dropped from an extension, so
  // the first one ends up as part of the file name. From a stored name just the last component is
  // kept, with either kind of slash. Report.PDF gains .png because the bytes are a PNG. The fourth
  // case takes x.png, so the fifth must move on to x-0.png.
  const Case cases[] = {
      {std::nullopt, std::string("/../../evil.png"), "image0....evil.png"},
      {std::nullopt, std::nullopt, "image0.png"},
      {std::string("dir\\sub\\Report.PDF"), std::nullopt, "Report.PDF.png"},
      {std::string("../../x.png"), std::nullopt, "x.png"},
      {std::string("x.png"), std::nullopt, "x-0.png"},
  };
  for (const auto& c : cases) {
    Image image;
    image.data = parser::FileBlob{source, 0, 8};
    image.file_name = c.file_name;
    image.extension = c.extension;
    auto html = render_image(context, image);
    ASSERT_TRUE(html);
    EXPECT_EQ(*html, "<img src=\"" + c.src + "\" />");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / c.src)) << c.src;
  }
  // A picture with neither a name nor an extension is named by the kind its bytes show.
  std::vector<std::uint8_t> emf(44, 0);
  // The EMF mark stands at offset 40, so the sample needs at least 44 bytes to be recognised.
  emf[0] = 0x01;
  std::copy_n(" EMF", 4, emf.begin() + 40);
  // Picture number 0 is used again while the full name is still free. Both of the last two rows
  // end in .wmf, so the second of them becomes image1.wmf.
  const std::pair<std::vector<std::uint8_t>, std::string> kinds[] = {
      {{0xFF, 0xD8, 0xFF, 0xE0}, "image0.jpg"},
      {{'G', 'I', 'F', '8', '9', 'a'}, "image0.gif"},
      {{'B', 'M', 0, 0}, "image0.bmp"},
      {{'M', 'M', 0x00, 0x2A}, "image0.tiff"},
      {emf, "image0.emf"},
      {{0xD7, 0xCD, 0xC6, 0x9A}, "image0.wmf"},
      {{0x01, 0x00, 0x09, 0x00}, "image1.wmf"},
  };
  for (const auto& [bytes, src] : kinds) {
    Image image;
    image.data = parser::FileBlob{parser::make_memory_source(bytes), 0, bytes.size()};
    auto html = render_image(context, image);
    ASSERT_TRUE(html) << src;
    EXPECT_EQ(*html, "<img src=\"" + src + "\" />");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / src)) << src;
  }
  EmbeddedFile file;
  // With file_type left as built, the name decides: song.mp3 becomes an audio player, while x.html
  // in a later test becomes a link. Setting Video below overrides this for the same name.
  file.file_name = "song.mp3";
  EXPECT_EQ(*render_embedded_file(context, file), "<audio controls src=\"song.mp3\"></audio>");
  file.file_name = "song.mp3";
  file.file_type = EmbeddedFileType::Video;
  EXPECT_EQ(*render_embedded_file(context, file), "<video controls src=\"song-0.mp3\"></video>");
  file.file_name = "notes";
  file.file_type = EmbeddedFileType::Other;
  EXPECT_EQ(*render_embedded_file(context, file),
            "<a class=\"attachment\" href=\"notes\" download=\"notes\" data-size=\"0\">notes "
            "<span class=\"attachment-size\">(0 B)</span></a>");
  // The name notes is taken by the call before. The new name on disk gets a number and .bin, as it
  // has no extension, but download still offers the stored name.
  EXPECT_EQ(*render_embedded_file(context, file),
            "<a class=\"attachment\" href=\"notes-0.bin\" download=\"notes\" data-size=\"0\">notes "
            "<span class=\"attachment-size\">(0 B)</span></a>");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path().parent_path() / "evil.png"));
  std::filesystem::remove_all(folder);
}

// Everything outside the four accepted schemes is refused, including a bare file name. Schemes are
// compared without regard to case, so HTTPS passes, and a leading space or an inner tab does not
// help javascript through.
TEST_F(PageFixture, OnlyWebMailAndOneNoteLinksAreFollowed) {
  ParagraphStyling hidden;
  hidden.hidden = true;
  ParagraphStyling shown;
  shown.hyperlink_protected = true;
  struct Case {
    std::string address;
    bool followed;
  } cases[] = {
      {"javascript:alert(1)", false},
      {" JaVa\tScript:alert(1)", false},
      {"data:text/html,<script>x</script>", false},
      {"file:///etc/passwd", false},
      {"vbscript:msgbox", false},
      {"x.html", false},
      {"HTTPS://example.org/a", true},
      {"http://example.org", true},
      {"mailto:ada@example.org", true},
      {"onenote:#Plans&section-id=1", true},
  };
  for (const auto& c : cases) {
    // A new string for each case, so that a target left over from a refused link cannot reach the
    // next one.
    std::string address;
    render_text_run("\xEF\xB7\x9FHYPERLINK \"" + c.address + "\"", &hidden, address);
    std::string html = render_text_run("site", &shown, address);
    EXPECT_EQ(html.starts_with("<a href=\""), c.followed) << c.address << " gave " << html;
    // A refused link loses its anchor but not its text.
    EXPECT_NE(html.find("site"), std::string::npos);
    // The predicate must agree with what the renderer does.
    EXPECT_EQ(is_followable_link(c.address), c.followed) << c.address;
  }
}

TEST(FileKinds, PicturesAreKnownByTheirBytes) {
  std::vector<std::uint8_t> emf(44, 0);
  emf[0] = 1;
  // Placed at offsets 40 to 43, which fills the sample to its last byte.
  emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool picture;
  } cases[] = {
      {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, true},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, true},
      {"gif", {'G', 'I', 'F', '8', '9', 'a'}, true},
      {"bmp", {'B', 'M', 0, 0}, true},
      {"tiff", {'M', 'M', 0, 0x2A}, true},
      {"emf", emf, true},
      {"wmf", {0xD7, 0xCD, 0xC6, 0x9A}, true},
      {"xps or office document", {'P', 'K', 3, 4, 20, 0}, false},
      {"pdf", {'%', 'P', 'D', 'F', '-'}, false},
      {"html", {'<', 'h', 't', 'm', 'l', '>'}, false},
      {"cut png", {0x89, 'P', 'N', 'G'}, false},
      {"nothing", {}, false},
  };
  // The cut signature and the empty list also require that the check looks at the length before it
  // reads.
  for (const auto& c : cases) EXPECT_EQ(is_picture_data(c.bytes), c.picture) << c.name;
  // The same sizes as the import page says them (fileSizeText in the front-end's tests).
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {1, "1 B"},         {999, "999 B"},      {1023, "1 KB"},      {158112, "158 KB"},
      {999499, "999 KB"}, {1153434, "1.2 MB"}, {20000000, "20 MB"}, {3260000000, "3.3 GB"},
  };
  // Sizes step by 1000, not 1024, so 1023 is already 1 KB. Kilobytes are rounded to whole numbers,
  // while larger units keep one decimal unless it is zero: 1153434 gives 1.2 MB and 20000000 gives
  // 20 MB.
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(file_size_text(bytes), text) << bytes;
}

// A printout: several pictures name one XPS document. It is written once and linked once; the
// pictures' texts stay on the page. A real picture carries its texts in its alt.
TEST_F(PageFixture, PicturesThatAreNotImagesBecomeOneLinkedFile) {
  std::filesystem::remove_all(folder);
  std::vector<std::uint8_t> xps{'P', 'K', 3, 4};
  xps.resize(3000, 7);
  auto document = parser::make_memory_source(xps);
  // Every picture made here points at the same source and range, which is what lets the renderer
  // see that the document has already been written.
  auto picture = [&](std::string text) {
    Image image;
    image.data = parser::FileBlob{document, 0, xps.size()};
    image.file_name = "Minutes.pdf";
    image.extension = ".xps";
    image.recognized_text = std::move(text);
    return image;
  };
  std::string first = *render_image(context, picture("Sunday morning <notes>"));
  std::string second = *render_image(context, picture("Page two"));
  EXPECT_EQ(first,
            "<a class=\"attachment\" href=\"Minutes.pdf.xps\" download=\"Minutes.pdf\" data-size=\"3000\">Minutes.pdf "
            "<span class=\"attachment-size\">(3 KB)</span></a><div class=\"picture-text\">Sunday morning "
            "&lt;notes&gt;</div>");
  // The second picture adds its text and no second link.
  EXPECT_EQ(second, "<div class=\"picture-text\">Page two</div>");
  // Counts the folder entries, so a second copy under another name would be noticed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder) / "Minutes.pdf.xps"), xps.size());

  Image photo;
  photo.data = parser::FileBlob{parser::make_memory_source({0xFF, 0xD8, 0xFF, 0xE0}), 0, 4};
  photo.extension = ".jpg";
  photo.alt_text = "Whiteboard";
  // Alternative text and recognised text are joined by a line break inside the one alt attribute.
  photo.recognized_text = "Q3 goals";
  EXPECT_EQ(*render_image(context, photo), "<img alt=\"Whiteboard\nQ3 goals\" src=\"image0.jpg\" />");
  std::filesystem::remove_all(folder);
}

// A printout's pages each show their own picture of the document: the pictures in order, the
// page's recognised text as their alternative text, and the document linked once before them.
TEST_F(PageFixture, PrintoutPagesShowTheirOwnPictures) {
  std::filesystem::remove_all(folder);
  std::vector<std::uint8_t> xps{'P', 'K', 3, 4};
  xps.resize(2000, 7);
  // Two pictures of nine bytes each lie back to back and differ in their last byte. Reading from
  // the wrong offset, or with the wrong length, would show in the comparison at the end.
  std::vector<std::uint8_t> pages{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1,
                                  0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 2};
  auto document = parser::make_memory_source(xps);
  auto pictures = parser::make_memory_source(pages);
  auto page = [&](std::uint64_t at, std::string text) {
    Image image;
    image.data = parser::FileBlob{document, 0, xps.size()};
    image.file_name = "Minutes.pdf";
    image.extension = ".xps";
    image.recognized_text = std::move(text);
    // The picture to show is a slice of another source, while data still names the document
    // offered for download.
    image.shown_picture = parser::FileBlob{pictures, at, 9};
    return image;
  };
  EXPECT_EQ(*render_image(context, page(0, "Agenda")),
            "<a class=\"attachment\" href=\"Minutes.pdf.xps\" download=\"Minutes.pdf\" data-size=\"2000\">Minutes.pdf "
            "<span class=\"attachment-size\">(" +
                file_size_text(2000) + ")</span></a><img alt=\"Agenda\" src=\"image0.png\" />");
  // The document was linked by the first page, so this one consists of its picture alone, under
  // the next free number.
  EXPECT_EQ(*render_image(context, page(9, "Actions")), "<img alt=\"Actions\" src=\"image1.png\" />");
  auto written = [&](const char* name) {
    std::ifstream in(std::filesystem::path(folder) / name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(written("image0.png"), std::vector<std::uint8_t>(pages.begin(), pages.begin() + 9));
  EXPECT_EQ(written("image1.png"), std::vector<std::uint8_t>(pages.begin() + 9, pages.end()));
  std::filesystem::remove_all(folder);
}

// A file stored without a usable name is written under a name of its own, each once, instead of
// failing the page and with it the whole section.
TEST_F(PageFixture, NamelessAttachmentsGetANameOfTheirOwn) {
  const std::string bytes = "plain bytes";
  struct Case {
    std::string stored;
    std::string href;
  };
  // A name made of slashes has no last component and counts as empty. The fallback name follows
  // the usual rule for taken names: first attachment, then attachment-0.bin, then
  // attachment-1.bin.
  const Case cases[] = {{"", "attachment"}, {"", "attachment-0.bin"}, {"///", "attachment-1.bin"}};
  // Each file its own bytes, all alive to the end: the section writes a stored file only once.
  std::vector<parser::SourcePtr> sources;
  for (const auto& c : cases) {
    EmbeddedFile file;
    file.file_name = c.stored;
    sources.push_back(parser::make_memory_source({bytes.begin(), bytes.end()}));
    file.data = parser::FileBlob{sources.back(), 0, bytes.size()};
    auto html = render_embedded_file(context, file);
    ASSERT_TRUE(html) << html.error().message;
    // The closing quote in the search keeps attachment from matching attachment-0.bin.
    EXPECT_NE(html->find("href=\"" + c.href + "\""), std::string::npos) << *html;
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder) / c.href), bytes.size()) << c.href;
  }
}

// An attached page with a script is a link that saves it, never content the page loads.
TEST_F(PageFixture, AttachmentsAreLinksThatSaveTheFile) {
  std::filesystem::remove_all(folder);
  std::string script = "<script>fetch('http://127.0.0.1:9/')</script>";
  EmbeddedFile file;
  file.file_name = "x.html";
  file.data = parser::FileBlob{parser::make_memory_source({script.begin(), script.end()}), 0, script.size()};
  std::string html = *render_embedded_file(context, file);
  const std::string size = std::to_string(script.size());
  // The size is written out in bytes, which holds while the script is shorter than 1000 bytes;
  // beyond that the link text would switch to KB.
  EXPECT_EQ(html, "<a class=\"attachment\" href=\"x.html\" download=\"x.html\" data-size=\"" + size +
                      "\">x.html <span class=\"attachment-size\">(" + size + " B)</span></a>");
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder) / "x.html"), script.size());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovrin::html
