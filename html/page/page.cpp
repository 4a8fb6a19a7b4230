/*
 * Turns one page of the model into HTML: a title block, then the page contents in order, with
 * outlines handing their elements on through render_item_sequence. The PageContext passed along
 * carries the nesting depth, the list-item flag and the CSS rules. Ink is not written at once but
 * gathered in an InkGroup, which is flushed before the next other content and once more at the
 * end. An error from a nested writer is passed up in place of the page.
 */
#include "html/page/page.h"

#include <cmath>

#include "html/templates.h"
#include "parser/log.h"

namespace tovrin::html {

namespace {

// Counts years from March, so the leap day comes last, in eras of 400 years or 146097 days; the
// result is days since 1970-01-01. For that date itself y becomes 1969, era 4, yoe 369, doy 306
// and doe 135080, and 584388 + 135080 - 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is lowered by 399 first to get the floor;
  // this keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t unix_seconds(const parser::DateTime& time) {
  return days_from_civil(time.year, time.month, time.day) * 86400 + time.seconds_of_day;
}

// The shift is in pixels and is added before rounding: a value of 0.5 with shift 24 gives 48px.
std::string shifted_px(float value, float shift) { return float_text(std::round(value * 48.0f + shift)) + "px"; }

// Lets one rendering step count against the nesting bound.
struct DepthGuard {
  PageContext& context;
  // The destructor takes the count back on each way out, early error returns included, so siblings
  // do not add up. With a bound of 128, the 129th nested element is refused.
  explicit DepthGuard(PageContext& c) : context(c) { ++context.depth; }
  ~DepthGuard() { --context.depth; }
  bool too_deep() const { return context.depth > kMaxRenderDepth; }
};

Report too_deep_report() { return report("Page content is nested too deeply"); }

// One content of a page or of an outline element; ink is gathered by the callers.
Result<std::string> render_page_content(PageContext& context, const onenote::PageContent& content) {
  if (const auto* outline = std::get_if<onenote::Outline>(&content)) return render_outline(context, *outline);
  if (const auto* image = std::get_if<onenote::Image>(&content)) return render_image(context, *image);
  if (const auto* file = std::get_if<onenote::EmbeddedFile>(&content)) return render_embedded_file(context, *file);
  return std::string();
}

Result<std::string> render_element_content(PageContext& context, const onenote::Content& content) {
  if (const auto* text = std::get_if<onenote::RichText>(&content)) return render_rich_text(context, *text);
  if (const auto* table = std::get_if<onenote::Table>(&content)) return render_table(context, *table);
  if (const auto* image = std::get_if<onenote::Image>(&content)) return render_image(context, *image);
  if (const auto* file = std::get_if<onenote::EmbeddedFile>(&content)) return render_embedded_file(context, *file);
  parser::log_warning("Page with unknown content");
  return std::string();
}

}  // namespace

Result<std::string> render_page(PageContext& context, const onenote::Page& page) {
  std::string title = page.title_text ? *page.title_text : "Untitled Page";
  std::string body;
  if (page.title) {
    StyleMap style{{"position", "absolute"},
                   {"top", shifted_px(page.title->offset_vertical, 24)},
                   {"left", shifted_px(page.title->offset_horizontal, 48)}};
    body += "<div class=\"title\" " + style_attribute(style) + ">";
    for (const auto& outline : page.title->outlines) {
      body += TOVRIN_TRY(render_outline(context, outline));
    }
    body += "</div>";
  }
  InkGroup ink{false, {}, {}};
  for (const auto& content : page.contents) {
    if (const auto* drawing = std::get_if<onenote::Ink>(&content)) {
      add_to_ink_group(ink, *drawing, std::nullopt);
      continue;
    }
    // Drawings gathered so far must go out before this content, or they would land behind it.
    body += flush_ink_group(ink);
    body += TOVRIN_TRY(render_page_content(context, content));
  }
  body += flush_ink_group(ink);
  std::int64_t created = unix_seconds(page.created);
  std::int64_t updated = page.updated ? unix_seconds(*page.updated) : created;
  // The rules are read after the body is built, so those added to the context during rendering are
  // included.
  return render_page_template(page.identifier, title, created, updated, body, context.css_rules);
}

Result<std::string> render_outline(PageContext& context, const onenote::Outline& outline) {
  StyleMap style;
  // Without a stored width 13 applies, which px_length turns into 624px.
  float width = outline.max_width ? *outline.max_width : 13.0f;
  style[outline.is_layout_size_set_by_user ? "width" : "max-width"] = px_length(width);
  if (outline.offset_horizontal || outline.offset_vertical) {
    style["position"] = "absolute";
    if (outline.offset_horizontal) style["left"] = px_length(*outline.offset_horizontal);
    if (outline.offset_vertical) style["top"] = px_length(*outline.offset_vertical);
  }
  StyleMap attributes{{"class", "container-outline"}, {"style", style_declarations(style)}};
  std::string items = TOVRIN_TRY(render_item_sequence(context, outline.items, 0, outline.child_level, outline.indents));
  return "<div " + style_attributes(attributes) + ">" + items + "</div>";
}

Result<std::string> render_outline_element(PageContext& context, const onenote::OutlineElement& element,
                                           std::uint8_t parent_level, std::uint8_t level,
                                           const std::vector<float>& indents) {
  DepthGuard guard(context);
  if (guard.too_deep()) return too_deep_report();
  float sum = 0;
  if (level > parent_level) {
    // Sums the indents of the levels between parent and element; a level past the table counts
    // 0.75, or 36px. With parent 0, level 2 and indents {0, 0.5} this is 0.5 + 0.75 = 1.25, a
    // margin of 60px. The counter is wider than level, so the loop also ends at level 255.
    for (unsigned l = static_cast<std::uint8_t>(parent_level + 1); l <= level; ++l)
      sum += l < indents.size() ? indents[l] : 0.75f;
  }
  bool list_item = !element.list_contents.empty() || has_note_tagged_text(element);
  const bool checkbox_item = list_item && !element.list_contents.empty() && has_checkbox_tag(element);
  StyleMap attributes{{"class", checkbox_item ? "outline-element checkbox-item" : "outline-element"},
                      {"style", style_declarations({{"margin-left", px_length(sum)}})}};
  std::string out = (list_item ? "<li " : "<div ") + style_attributes(attributes) + ">";
  // render_rich_text reads this flag and does not use the paragraph's style id as a tag while it
  // is set.
  context.list_item = list_item;
  InkGroup ink{true, {}, {}};
  for (const auto& content : element.contents) {
    if (const auto* drawing = std::get_if<onenote::Ink>(&content)) {
      add_to_ink_group(ink, *drawing, std::nullopt);
      continue;
    }
    out += flush_ink_group(ink);
    out += TOVRIN_TRY(render_element_content(context, content));
  }
  out += flush_ink_group(ink);
  context.list_item = false;
  // A plain element closes before its children, which become its siblings in the markup; a list
  // item closes after them, so nested lists stay inside it.
  if (!list_item) out += "</div>";
  if (!element.children.empty()) {
    out += TOVRIN_TRY(render_item_sequence(context, element.children, level,
                                           static_cast<std::uint8_t>(level + element.child_level), indents));
  }
  if (list_item) out += "</li>";
  out += '\n';
  return out;
}

}  // namespace tovrin::html
