#pragma once
// One page of the model as the text of one page file, and the writers of what a page holds.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "html/page/style.h"
#include "html/report.h"
#include "html/section_context.h"
#include "parser/onenote/page.h"

namespace tovrin::html {

// Deeper content than the model builds is refused rather than followed.
inline constexpr int kMaxRenderDepth = 128;

struct PageContext {
  std::string output_folder;
  SectionContext& section;
  std::map<std::string, StyleMap> css_rules;
  std::set<std::string> class_names;
  // Files this page already links to.
  std::set<std::string> linked_files;
  bool list_item = false;
  int depth = 0;
};

Result<std::string> render_page(PageContext& context, const onenote::Page& page);
Result<std::string> render_outline(PageContext& context, const onenote::Outline& outline);
Result<std::string> render_outline_element(PageContext& context, const onenote::OutlineElement& element,
                                           std::uint8_t parent_level, std::uint8_t level,
                                           const std::vector<float>& indents);
Result<std::string> render_rich_text(PageContext& context, const onenote::RichText& text);

// Lists.
std::string unique_class_name(PageContext& context, std::string_view prefix);
std::pair<std::string, std::string> list_tags(PageContext& context, const onenote::OutlineElement& element);
Result<std::string> render_item_sequence(PageContext& context, const std::vector<onenote::OutlineItem>& items,
                                         std::uint8_t parent_level, std::uint8_t level,
                                         const std::vector<float>& indents);
bool has_note_tagged_text(const onenote::OutlineElement& element);
// The list open around a run of consecutive elements: a list for list items, a tagged list for
// note-tagged paragraphs.
struct ListGroup {
  enum class Open { None, List, Tagged } open = Open::None;
  std::string end_tag;
};
// The tags that go before `element`: closing the open group when it does not continue it, and
// opening the one it starts.
std::string enter_list_group(PageContext& context, ListGroup& group, const onenote::OutlineElement& element);
std::string close_list_group(ListGroup& group);

// Files: PNG, JPEG, GIF, BMP, TIFF, EMF and WMF data are pictures a page shows; anything else
// (an XPS printout, an office document) is a file the page links to.
bool is_picture_data(const std::vector<std::uint8_t>& bytes);
// "512 bytes", "1.1 MB".
std::string file_size_text(std::uint64_t bytes);
// Only http, https, mailto and onenote addresses become links; any other (javascript:, data:,
// file:, an address without a scheme) stays plain text.
bool is_followable_link(std::string_view address);

// Tables, images, attached files.
Result<std::string> render_table(PageContext& context, const onenote::Table& table);
Result<std::string> render_image(PageContext& context, const onenote::Image& image);
Result<std::string> render_embedded_file(PageContext& context, const onenote::EmbeddedFile& file);
Result<std::string> unique_file_name(std::set<std::string>& names, std::string_view name);

// Note tags.
std::optional<std::pair<std::string, StyleMap>> render_note_tag_icons(PageContext& context,
                                                                      const std::vector<onenote::NoteTag>& tags);
std::string wrap_with_note_tags(PageContext& context, const std::vector<onenote::NoteTag>& tags, std::string html);
// Whether a paragraph of the element carries a checkbox tag: its list item shows the box, not a bullet.
bool has_checkbox_tag(const onenote::OutlineElement& element);

// Ink.
struct InkEntry {
  std::string markup;
  float width, height, box_width, box_height, left, top;
};
struct InkGroup {
  bool inline_group = false;
  std::vector<InkEntry> entries;
  std::vector<std::pair<std::uint32_t, std::string>> words;
};
void add_to_ink_group(InkGroup& group, const onenote::Ink& ink, const std::optional<onenote::InkBoundingBox>& box);
std::string flush_ink_group(InkGroup& group);
std::string ink_path_data(const onenote::InkStroke& stroke, float tx, float ty);

// Text runs.
std::string escape_text(std::string_view text);
std::optional<std::string> parse_hyperlink_field_code(std::string_view text);
std::string link_bracketed_urls(const std::string& escaped);
std::string wrap_styled(StyleMap style, const std::string& html);
std::string render_text_run(const std::string& text, const onenote::ParagraphStyling* style, std::string& address);
std::string convert_line_breaks(std::string html);
bool is_tag_style_id(std::string_view id);
// A plain tag name: letters, digits and "-", starting with a letter.
bool is_plain_tag_name(std::string_view id);
Result<std::vector<std::string>> render_math_runs(const std::vector<std::string>& runs,
                                                  const std::vector<const onenote::ParagraphStyling*>& styles,
                                                  const std::vector<onenote::MathInlineObject>& objects, bool display);

}  // namespace tovrin::html
