/*
 * Holds the helpers that turn style maps, text styles, lengths and raw bytes into the pieces of
 * page markup. Text styles become a StyleMap, which is joined to declarations and escaped once,
 * when it is written as an attribute. Because the map is ordered by name, equal styles give equal
 * text.
 */
#include "html/page/style.h"

#include <cmath>

#include <fmt/format.h>

#include "parser/log.h"

namespace tovrin::html {

// Entries of source win over those already in target; the rest of target stays.
void style_map_merge(StyleMap& target, StyleMap source) {
  for (auto& [key, value] : source) target[key] = std::move(value);
}

// Values are joined unescaped. The attribute writers below escape the whole string, so escaping
// here would do it twice.
std::string style_declarations(const StyleMap& map) {
  std::string out;
  for (const auto& [key, value] : map) {
    if (!out.empty()) out += ' ';
    out += key;
    out += ": ";
    out += value;
    out += ';';
  }
  return out;
}

std::string style_attributes(const StyleMap& map) {
  std::string out;
  for (const auto& [key, value] : map) {
    if (!out.empty()) out += ' ';
    out += key;
    out += "=\"";
    out += html_escape(value);
    out += '"';
  }
  return out;
}

// Escaping matters even for generated values: font_family_value puts double quotes around some
// names, and these would end the attribute.
std::string style_attribute(const StyleMap& map) { return "style=\"" + html_escape(style_declarations(map)) + "\""; }

namespace {
std::string rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return fmt::format("rgb({},{},{})", r, g, b); }
}  // namespace

// Math runs get an empty map. Where two flags write the same property the later one wins:
// subscript over superscript, strikethrough over underline.
StyleMap styling_to_css(const onenote::ParagraphStyling& style) {
  StyleMap map;
  if (style.math_formatting) return map;
  if (style.bold) map["font-weight"] = "bold";
  if (style.italic) map["font-style"] = "italic";
  if (style.underline) map["text-decoration"] = "underline";
  if (style.superscript) map["vertical-align"] = "super";
  if (style.subscript) map["vertical-align"] = "sub";
  if (style.strikethrough) map["text-decoration"] = "line-through";
  if (style.font) map["font-family"] = font_family_value(*style.font);
  // Sizes are stored in half points, so 22 becomes 11pt.
  if (style.font_size) map["font-size"] = float_text(static_cast<float>(*style.font_size) * 0.5f) + "pt";
  // An automatic colour is left out, so the text inherits the one around it.
  if (style.font_color && !style.font_color->is_auto())
    map["color"] = rgb(style.font_color->r, style.font_color->g, style.font_color->b);
  if (style.highlight && !style.highlight->is_auto())
    map["background-color"] = rgb(style.highlight->r, style.highlight->g, style.highlight->b);
  if (style.paragraph_alignment) parser::log_warning("Paragraph alignment in text run style not implemented; ignoring");
  if (style.paragraph_space_before && *style.paragraph_space_before != 0)
    parser::log_warning("Paragraph space-before in text run style not implemented; ignoring value " +
                        float_text(*style.paragraph_space_before));
  if (style.paragraph_space_after && *style.paragraph_space_after != 0)
    parser::log_warning("Paragraph space-after in text run style not implemented; ignoring value " +
                        float_text(*style.paragraph_space_after));
  if (style.paragraph_line_spacing_exact) {
    if (*style.paragraph_line_spacing_exact != 0)
      parser::log_warning("Paragraph exact line spacing in text run style not implemented; ignoring value " +
                          float_text(*style.paragraph_line_spacing_exact));
    if (style.font_size) {
      // The height follows from the font size, not from the stored spacing: size 22 gives 22 * 1.2
      // / 72 * 48 = 17.6, rounded up to 18px.
      float height = static_cast<float>(*style.font_size) * 1.2f / 72.0f * 48.0f;
      map["line-height"] = fmt::format("{}px", static_cast<std::int64_t>(std::ceil(height)));
    }
  }
  return map;
}

std::string font_family_value(std::string_view font) {
  // Matches by prefix, so "Calibri Light" gets the fallback too.
  if (font.size() >= 7 && font.substr(0, 7) == "Calibri") return fmt::format("\"{}\", sans-serif", font);
  return std::string(font);
}

std::string float_text(float value) { return fmt::format("{}", value); }

std::string px_length(float value) { return float_text(std::round(value * 48.0f)) + "px"; }

// Not idempotent: a second pass would turn &amp; into &amp;amp;, so pass raw text only.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Bits are read from the lowest of each byte, and flags past the data stay false. One byte 0x05
// with count 10 sets flags 0 and 2; flags 8 and 9 have no byte.
std::vector<bool> bit_flags(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::vector<bool> flags(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t byte = i / 8;
    if (byte < bytes.size()) flags[i] = (bytes[byte] >> (i % 8)) & 1;
  }
  return flags;
}

bool has_png_signature(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A};
  // Shorter data cannot match, and the loop below relies on seven bytes being there.
  if (bytes.size() < 7) return false;
  for (int i = 0; i < 7; ++i)
    if (bytes[i] != kSignature[i]) return false;
  return true;
}

// Appends to out without clearing it, and stores pointers, so the items must outlive the result. A
// group raises the level but not the parent level: at level 1, a group with child level 1 yields
// elements at level 2. Children of an element are not visited.
void walk_outline_items(const std::vector<onenote::OutlineItem>& items, std::uint8_t parent_level, std::uint8_t level,
                        std::vector<WalkedElement>& out) {
  for (const auto& item : items) {
    if (const auto* element = item.element()) {
      out.push_back({element, parent_level, level});
    } else if (const auto* group = item.group()) {
      walk_outline_items(group->items, parent_level, static_cast<std::uint8_t>(level + group->child_level), out);
    }
  }
}

}  // namespace tovrin::html
