/*
 * Builds the HTML lists around outline elements. render_item_sequence flattens the nested items
 * and, before each element's markup, lets enter_list_group open, keep or close a list; the
 * ListGroup remembers what is open and which end tag it needs. list_tags makes the tags of a real
 * list and puts its marker and item styles into the context's CSS rules under a fresh class name.
 */
#include "html/page/page.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "parser/log.h"

namespace tovrin::html {

// Counts up from 0 until the insert succeeds, which also reserves the name: "list-0", then
// "list-1". Names are unique per context, not per prefix.
std::string unique_class_name(PageContext& context, std::string_view prefix) {
  for (std::uint32_t n = 0;; ++n) {
    std::string name = fmt::format("{}-{}", prefix, n);
    if (context.class_names.insert(name).second) return name;
  }
}

bool has_note_tagged_text(const onenote::OutlineElement& element) {
  for (const auto& content : element.contents)
    if (const auto* text = std::get_if<onenote::RichText>(&content); text && !text->note_tags.empty()) return true;
  return false;
}

namespace {

// Maps a symbol font's character code to the Unicode character that looks like it, so the marker
// shows without that font. fixed_size replaces the list's own font size.
struct Glyph {
  std::string_view font;
  char32_t from;
  char32_t to;
  bool fixed_size;
};
constexpr Glyph kGlyphs[] = {
    {"Wingdings", 0x77, 0x2B25, false},   {"Wingdings", 0xA7, 0x25AA, false},  {"Wingdings", 0xA8, 0x25FB, false},
    {"Wingdings 2", 0xAE, 0x25C6, false}, {"Wingdings 3", 0x7D, 0x25B6, true},
};

}  // namespace

// The element must have at least one list entry, as front() is taken unchecked; further entries
// are not read.
std::pair<std::string, std::string> list_tags(PageContext& context, const onenote::OutlineElement& element) {
  const onenote::List& list = element.list_contents.front();
  StyleMap attributes, list_style, item_style, marker_style;
  const auto& format = list.format;
  // U+FFFD in first place stands for the running number, so it marks an ordered list.
  std::string tag = !format.empty() && format[0] == 0xFFFD ? "ol" : "ul";
  std::optional<std::string> list_font = list.marker_font;
  std::optional<std::uint16_t> font_size = list.font_size;
  std::optional<char32_t> glyph;
  if (list_font && !format.empty()) {
    for (const auto& g : kGlyphs) {
      if (*list_font == g.font && format[0] == g.from) {
        list_font = "Calibri";
        glyph = g.to;
        if (g.fixed_size) font_size = 18;
        break;
      }
    }
  }
  // The second character selects the numbering style: 1 to 4 index kTypes, 0 keeps the browser's
  // default, and anything else does too, with a warning.
  if (!glyph && format.size() >= 2 && format[0] == 0xFFFD) {
    static const char* kTypes[] = {nullptr, "upper-roman", "lower-roman", "upper-latin", "lower-latin"};
    char32_t code = format[1];
    if (code >= 1 && code <= 4) list_style["list-style-type"] = kTypes[code];
    else if (code != 0)
      parser::log_warning("Unsupported numbered list format marker " + base::utf8_of(code) +
                          "; falling back to default numbering");
  }
  if (!glyph && format.size() == 1) glyph = format[0];
  if (glyph) marker_style["content"] = "'" + base::utf8_of(*glyph) + "'";
  float spacing = element.list_spacing ? *element.list_spacing : 0.2f;
  // The item's padding pushes the text right and the negative offset pulls the list back by the
  // same amount, so the text keeps its place and the gap opens before it.
  item_style["padding-left"] = px_length(spacing);
  list_style["position"] = "relative";
  list_style["left"] = px_length(-spacing);
  if (list_font) marker_style["font-family"] = *list_font;
  // Set after marker_font so that it wins when both are present.
  if (list.font) marker_style["font-family"] = *list.font;
  if (list.font_color && !list.font_color->is_auto())
    marker_style["color"] = fmt::format("rgb({},{},{})", list.font_color->r, list.font_color->g, list.font_color->b);
  // Sizes are in half points: 22 gives 11pt, and the fixed 18 gives 9pt.
  if (font_size) marker_style["font-size"] = float_text(static_cast<float>(*font_size) * 0.5f) + "pt";
  if (list.restart) attributes["start"] = std::to_string(*list.restart);
  attributes["style"] = style_declarations(list_style);
  std::string name = unique_class_name(context, "list");
  attributes["class"] = name;
  // A pseudo-element cannot be styled from a style attribute, so the marker needs a class and a
  // rule.
  if (!marker_style.empty()) context.css_rules["." + name + " li::marker"] = marker_style;
  context.css_rules["." + name + " li"] = item_style;
  return {"<" + tag + " " + style_attributes(attributes) + ">", "</" + tag + ">"};
}

std::string enter_list_group(PageContext& context, ListGroup& group, const onenote::OutlineElement& element) {
  using Open = ListGroup::Open;
  std::string out;
  if (!element.list_contents.empty()) {
    // The old end tag must go out before list_tags' result overwrites it. A list that is already
    // open just continues, so only its first element decides format, start number and class.
    if (group.open == Open::Tagged) out += group.end_tag;
    if (group.open != Open::List) {
      auto [start, end] = list_tags(context, element);
      out += start;
      group.end_tag = end;
      group.open = Open::List;
    }
  } else if (has_note_tagged_text(element)) {
    if (group.open == Open::List) out += group.end_tag;
    if (group.open != Open::Tagged) {
      out += "<ul class=\"tagged-list\">";
      group.end_tag = "</ul>";
      group.open = Open::Tagged;
    }
  } else {
    out += close_list_group(group);
  }
  return out;
}

// A second call in a row returns nothing, so closing is harmless when no list is open.
std::string close_list_group(ListGroup& group) {
  if (group.open == ListGroup::Open::None) return {};
  group.open = ListGroup::Open::None;
  return group.end_tag;
}

Result<std::string> render_item_sequence(PageContext& context, const std::vector<onenote::OutlineItem>& items,
                                         std::uint8_t parent_level, std::uint8_t level,
                                         const std::vector<float>& indents) {
  std::vector<WalkedElement> walked;
  walk_outline_items(items, parent_level, level, walked);
  ListGroup group;
  std::string out;
  for (const auto& item : walked) {
    out += enter_list_group(context, group, *item.element);
    out += TOVRIN_TRY(render_outline_element(context, *item.element, item.parent_level, item.level, indents));
  }
  // The last list has no following element to close it.
  out += close_list_group(group);
  return out;
}

}  // namespace tovrin::html
