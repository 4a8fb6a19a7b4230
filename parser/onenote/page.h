#pragma once
// A page: its title, contents, recognised handwriting, times and level.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property/time.h"
#include "parser/onenote/ink.h"
#include "parser/onenote/outline.h"

namespace tovrin::onenote {

struct Title {
  std::vector<Outline> outlines;
  std::optional<parser::LayoutAlignment> alignment_in_parent;
  std::optional<parser::LayoutAlignment> alignment_self;
  float offset_horizontal = 0;
  float offset_vertical = 0;
};

struct Page {
  // The page GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  std::string identifier;
  std::vector<PageContent> contents;
  std::optional<Title> title;
  std::optional<std::string> title_text;
  std::optional<std::string> author;
  // One inner list per recognised block of handwriting.
  std::optional<std::vector<std::vector<RecognizedWord>>> recognized_text;
  std::optional<float> height;
  parser::DateTime created;
  std::optional<parser::DateTime> updated;
  std::uint32_t level = 0;
};

// The plain text of a title: the first paragraph of the outline without its hidden runs; nothing
// when the outline does not open with text or the text is empty.
std::optional<std::string> extract_page_title_text(const Outline& outline);
// Removes every hyperlink field code (U+FDDF HYPERLINK "url"), keeping the displayed text.
std::string strip_hyperlink_field_codes(std::string text);
// Removes the vertical tab that can open a paragraph, with its run boundary.
void drop_leading_run_marker(std::string& text, std::vector<std::uint32_t>& boundaries,
                             std::vector<ParagraphStyling>& styles);

}  // namespace tovrin::onenote
