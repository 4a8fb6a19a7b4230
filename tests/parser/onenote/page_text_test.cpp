// Title extraction, hyperlink field codes and the leading run marker.
#include <gtest/gtest.h>

#include "parser/onenote/page.h"

namespace tovrin::onenote {
namespace {

// Checks how page text is cleaned for display: a title is taken from an outline without its hidden
// runs, hyperlink field codes are cut down to the text they show, and a leading marker character
// is removed together with its run boundary. The small builders here make outlines and styled text
// in memory, so no section file is parsed. Styles are told apart by their hidden and bold flags.
ParagraphStyling style(bool hidden = false) {
  ParagraphStyling s;
  s.hidden = hidden;
  return s;
}

Outline outline_of(Content content) {
  OutlineElement element;
  element.contents.push_back(std::move(content));
  Outline outline;
  outline.items.push_back(OutlineItem{std::move(element)});
  return outline;
}

// Boundaries are where the runs after the first begin, so n of them divide the text into n + 1
// runs. They count UTF-16 units although the text is UTF-8: an emoji takes four bytes here but
// moves a boundary by two.
RichText text_of(std::string text, std::vector<std::uint32_t> bounds, std::vector<ParagraphStyling> styles) {
  RichText r;
  r.text = std::move(text);
  r.run_boundaries = std::move(bounds);
  r.run_styles = std::move(styles);
  return r;
}

TEST(PageText, TitleTextLeavesOutHiddenRuns) {
  struct Case {
    const char* name;
    Outline outline;
    std::optional<std::string> expected;
  };
  // The title is looked for in the first item only as an element, so a group in that place gives
  // no title.
  Outline group_first;
  group_first.items.push_back(OutlineItem{OutlineGroup{}});
  std::vector<Case> cases = {
      {"no items", Outline{}, std::nullopt},
      {"group first", group_first, std::nullopt},
      {"table first", outline_of(Table{}), std::nullopt},
      {"one run, no boundaries", outline_of(text_of("Title", {}, {style()})), "Title"},
      {"no styles keeps the text", outline_of(text_of("Plain", {}, {})), "Plain"},
      {"no styles, empty text", outline_of(text_of("", {}, {})), std::nullopt},
      {"first run hidden", outline_of(text_of("AB", {1}, {style(true), style()})), "B"},
      {"only hidden runs", outline_of(text_of("AB", {1}, {style(true), style(true)})), std::nullopt},
      // Three styles, one boundary: the third style has no run of its own and is skipped.
      {"style without a start", outline_of(text_of("AB", {1}, {style(), style(true), style()})), "A"},
      {"boundary past the end is cut", outline_of(text_of("AB", {9}, {style(), style()})), "AB"},
      {"runs counted in UTF-16 units", outline_of(text_of("\xF0\x9F\x98\x80x", {2}, {style(), style(true)})),
       "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_page_title_text(c.outline), c.expected) << c.name;
}

TEST(PageText, HyperlinkFieldCodesKeepTheDisplayedText) {
  // A field code runs from the character U+FDDF to the quote that closes its address, and the text
  // after that quote is kept. Without a closing quote, everything from the marker on is dropped.
  const std::string code = "\xEF\xB7\x9FHYPERLINK \"";
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain title", "plain title"},
      {"see " + code + "https://x.test\"here", "see here"},
      {code + "a\"one " + code + "b\"two", "one two"},
      {"cut " + code + "https://never-closed", "cut "},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_hyperlink_field_codes(c.in), c.out) << c.in;
}

// The marker goes only if the first boundary is 1 and there are as many styles as boundaries, or
// one more. Boundaries {1, 3} then become {2}: the first is removed and the other moves back by
// one. Styles are kept from the front, so {a, b, c} becomes {a, b}. In the other cases text,
// boundaries and styles all stay as they were.
TEST(PageText, LeadingRunMarkerGoesWithItsBoundary) {
  ParagraphStyling a = style(), b = style(true), c = style();
  c.bold = true;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> bounds;
    std::vector<ParagraphStyling> styles;
    std::string text_after;
    std::vector<std::uint32_t> bounds_after;
    std::vector<ParagraphStyling> styles_after;
  } cases[] = {
      {"one more style than boundaries", {1, 3}, {a, b, c}, "Hi", {2}, {a, b}},
      {"as many styles as boundaries", {1, 3}, {a, b}, "Hi", {2}, {a, b}},
      {"first boundary not 1", {2, 3}, {a, b, c}, "\x0BHi", {2, 3}, {a, b, c}},
      {"too many styles", {1, 3}, {a, b, c, a, b}, "\x0BHi", {1, 3}, {a, b, c, a, b}},
      {"no boundaries", {}, {a}, "\x0BHi", {}, {a}},
  };
  for (const auto& t : cases) {
    std::string text = "\x0BHi";
    // The call edits its three arguments in place, so each case works on copies.
    auto bounds = t.bounds;
    auto styles = t.styles;
    drop_leading_run_marker(text, bounds, styles);
    EXPECT_EQ(text, t.text_after) << t.name;
    EXPECT_EQ(bounds, t.bounds_after) << t.name;
    EXPECT_EQ(styles, t.styles_after) << t.name;
  }
}

}  // namespace
}  // namespace tovrin::onenote
