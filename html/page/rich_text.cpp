/*
 * Renders one paragraph to HTML. A paragraph with embedded objects is drawn from those alone;
 * otherwise its text is cut into runs at UTF-16 offsets, each run is marked up, neighbouring math
 * runs are merged into equations, and line breaks are converted in the joined result. Runs must be
 * rendered in order, because hidden runs build up a link address that the next visible run takes.
 * Ordinary text is escaped run by run, and the steps after that expect escaped text, while math
 * text stays raw until the equation is built.
 */
#include "html/page/page.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "html/page/math/math.h"
#include "parser/log.h"

namespace tovrin::html {

namespace {

// Decodes one UTF-8 character at `pos` (lenient: a bad byte counts as one character U+FFFD).
char32_t next_char(std::string_view text, std::size_t pos, std::size_t& length) {
  // Reads text[pos] unchecked, so the caller must keep pos below the size.
  unsigned char c = static_cast<unsigned char>(text[pos]);
  // The leading bits give the number of continuation bytes: 110 means one, 1110 two, 11110 three.
  // Any other byte from 0x80 up cannot start a character and gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // Catches a sequence cut off by the end of the text before its missing bytes are read. A length
  // of 1 lets decoding resume at the very next byte.
  if (extra < 0 || pos + extra >= text.size() + (extra == 0 ? 1 : 0)) {
    length = 1;
    return extra == 0 ? c : 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte. For E2 82 AC, E2 gives 2, then 2 * 64 + 2 =
  // 130, then 130 * 64 + 44 = 8364, which is U+20AC.
  char32_t value = extra == 0 ? c : c & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char next = static_cast<unsigned char>(text[pos + i]);
    if ((next >> 6) != 2) {
      length = 1;
      return 0xFFFD;
    }
    value = (value << 6) | (next & 0x3F);
  }
  length = static_cast<std::size_t>(extra) + 1;
  return value;
}

// Covers the Unicode White_Space set, so no-break spaces count too, while the zero-width space
// U+200B does not.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Run boundaries are applied to UTF-16 units, so the text is converted before it is cut. U+1F600
// becomes 0xF600 after the subtraction and is written as the pair D83D DE00.
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    char32_t c = next_char(text, pos, length);
    pos += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Strict: an unpaired surrogate is an error.
std::optional<std::string> from_utf16(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high half needs a low half right after it. A run boundary between the two halves leaves
      // one alone in each run, and the conversion fails here.
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    base::append_utf8(out, c);
  }
  return out;
}

// The match is case-sensitive and looks at the scheme only; nothing needs to follow it.
bool starts_with_web_address(std::string_view text) {
  return (text.size() >= 7 && text.starts_with("http://")) || (text.size() >= 8 && text.starts_with("https://"));
}

}  // namespace

// Quotes stay as they are, so the result suits element text; attribute values go through
// html_escape instead.
std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::optional<std::string> parse_hyperlink_field_code(std::string_view text) {
  constexpr std::string_view kPrefix =
      "\xEF\xB7\x9F"
      "HYPERLINK \"";
  // The prefix is 14 bytes long and itself ends in a quote. Asking for 15 bytes keeps that opening
  // quote from passing as the closing one, which would make the length below wrap around. At
  // exactly 15 bytes the address is empty.
  if (text.size() < 15 || !text.starts_with(kPrefix) || text.back() != '"') return std::nullopt;
  return std::string(text.substr(kPrefix.size(), text.size() - kPrefix.size() - 1));
}

// Looks for web addresses in angle brackets and expects escaped input, where the brackets read as
// &lt; and &gt;. Text is copied only when a link is written, from the end of the last one, so
// failed candidates need no copying of their own.
std::string link_bracketed_urls(const std::string& escaped) {
  std::string out;
  std::size_t copied = 0;
  std::size_t search = 0;
  while (true) {
    std::size_t start = escaped.find("&lt;", search);
    if (start == std::string::npos) break;
    std::size_t url = start + 4;
    std::string_view rest(escaped.data() + url, escaped.size() - url);
    std::size_t scheme = rest.starts_with("https://") ? 8 : rest.starts_with("http://") ? 7 : 0;
    std::size_t end = std::string::npos;
    if (scheme) {
      std::size_t pos = url + scheme;
      // At least one character must stand between the scheme and the closing bracket; a bare
      // scheme in brackets is no link.
      bool first = true;
      while (pos < escaped.size()) {
        if (!first && std::string_view(escaped).substr(pos).starts_with("&gt;")) {
          end = pos;
          break;
        }
        std::size_t length = 1;
        // White space before the closing bracket means that this is not an address, and end stays
        // unset.
        if (is_white_space(next_char(escaped, pos, length))) break;
        pos += length;
        first = false;
      }
    }
    if (end == std::string::npos) {
      // Moves only the search on; copied stays put, so the skipped text goes out with the next
      // piece.
      search = start + 1;
      continue;
    }
    std::string address = escaped.substr(url, end - url);
    out.append(escaped, copied, start - copied);
    out += fmt::format("&lt;<a href=\"{0}\">{0}</a>&gt;", address);
    // Skips the 4 bytes of the closing &gt;, which the format above has already written.
    copied = end + 4;
    search = copied;
  }
  out.append(escaped, copied, std::string::npos);
  return out;
}

// Bold is tested first, so bold italic text becomes strong, and its italics remain in the style
// attribute.
std::string wrap_styled(StyleMap style, const std::string& html) {
  if (style.empty()) return html;
  std::string name = "span";
  if (auto it = style.find("font-weight"); it != style.end() && it->second == "bold") name = "strong";
  else if (auto it2 = style.find("font-style"); it2 != style.end() && it2->second == "italic") name = "em";
  return fmt::format("<{0} {1}>{2}</{0}>", name, style_attribute(style), html);
}

// The address is state shared by the runs of one paragraph. Hidden runs append to it, so a field
// code may be spread over several of them, and the next visible styled run parses and clears it. A
// run without a style leaves it untouched.
std::string render_text_run(const std::string& text, const onenote::ParagraphStyling* style, std::string& address) {
  if (!style) return escape_text(text);
  if (style->hidden) {
    address += text;
    return {};
  }
  auto link = parse_hyperlink_field_code(address);
  // Cleared whether or not it parsed, so one address serves a single visible run.
  address.clear();
  if (style->hyperlink_protected) {
    std::string escaped = escape_text(text);
    if (link && is_followable_link(*link))
      return fmt::format("<a href=\"{}\" {}>{}</a>", html_escape(*link), style_attribute(styling_to_css(*style)),
                         escaped);
    if (!link) parser::log_warning("Hyperlink display run with no preceding URL marker: " + text);
    return wrap_styled(styling_to_css(*style), escaped);
  }
  // Math text goes on unescaped, because render_math_runs tokenizes it and would otherwise read
  // entities as symbols.
  if (style->math_formatting) return text;
  if (starts_with_web_address(text)) {
    std::size_t end = text.size();
    // Trailing white space, found by walking characters from the start.
    std::size_t pos = 0, last_non_space = 0;
    while (pos < text.size()) {
      std::size_t length = 1;
      char32_t c = next_char(text, pos, length);
      pos += length;
      if (!is_white_space(c)) last_non_space = pos;
    }
    end = last_non_space;
    std::string url = text.substr(0, end);
    return fmt::format("<a href=\"{}\" {}>{}</a>{}", html_escape(url), style_attribute(styling_to_css(*style)),
                       escape_text(url), escape_text(text.substr(end)));
  }
  // Escaping has to come first, since the bracket search looks for the escaped form.
  return wrap_styled(styling_to_css(*style), link_bracketed_urls(escape_text(text)));
}

std::string convert_line_breaks(std::string html) {
  std::string replaced;
  replaced.reserve(html.size());
  for (char c : html) {
    if (c == '\v' || c == '\n' || c == '\r') replaced += "<br>";
    else replaced += c;
  }
  std::string out;
  out.reserve(replaced.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t br = replaced.find("<br>", pos);
    if (br == std::string::npos) break;
    out.append(replaced, pos, br + 4 - pos);
    std::size_t scan = br + 4;
    std::size_t bytes = 0;
    // Browsers collapse spaces at the start of a line, so those after a break are replaced by
    // no-break spaces: a break, two spaces and "b" become the break, two no-break spaces and "b".
    while (scan < replaced.size()) {
      std::size_t length = 1;
      if (!is_white_space(next_char(replaced, scan, length))) break;
      scan += length;
      bytes += length;
    }
    for (std::size_t i = 0; i < bytes; ++i) out += "\xC2\xA0";
    pos = scan;
  }
  out.append(replaced, pos, std::string::npos);
  return out;
}

bool is_tag_style_id(std::string_view id) { return id != "PageTitle" && id != "PageDateTime"; }

// The style id is written unescaped as an element name, so one with a space or a bracket would
// break the markup.
bool is_plain_tag_name(std::string_view id) {
  if (id.empty() || !((id[0] >= 'a' && id[0] <= 'z') || (id[0] >= 'A' && id[0] <= 'Z'))) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

namespace {

// Errors of the math steps are turned into a Report that keeps only their message.
Result<std::string> render_equation(std::vector<math::MathItem> items, bool display) {
  auto nodes = math::parse_math(math::tokenize_math(std::move(items)));
  if (!nodes) return report(nodes.error().message);
  auto markup = math::render_math(std::move(*nodes), display);
  if (!markup) return report(markup.error().message);
  return std::move(*markup);
}

}  // namespace

// Returns one string per stretch of runs with the same math state, not one per run. The styles
// must be at least as many as the runs; a null style counts as plain text.
Result<std::vector<std::string>> render_math_runs(const std::vector<std::string>& runs,
                                                  const std::vector<const onenote::ParagraphStyling*>& styles,
                                                  const std::vector<onenote::MathInlineObject>& objects, bool display) {
  std::vector<std::string> out;
  std::size_t counter = 0;
  std::size_t i = 0;
  while (i < runs.size()) {
    bool is_math = styles[i] && styles[i]->math_formatting;
    std::size_t end = i;
    while (end < runs.size() && (styles[end] && styles[end]->math_formatting) == is_math) ++end;
    if (!is_math) {
      std::string joined;
      for (std::size_t k = i; k < end; ++k) joined += runs[k];
      out.push_back(std::move(joined));
    } else {
      std::vector<math::MathItem> items;
      if (counter < objects.size()) {
        for (std::size_t k = i; k < end && counter + (k - i) < objects.size(); ++k)
          items.push_back({runs[k], objects[counter + (k - i)]});
        // Objects are matched to math runs by order over the whole paragraph. With math runs in
        // groups of two and one, the first equation takes objects 0 and 1, and the second starts
        // at object 2.
        counter += end - i;
      } else {
        // With no objects left, the stretch becomes a single item with a default object.
        std::string joined;
        for (std::size_t k = i; k < end; ++k) joined += runs[k];
        items.push_back({std::move(joined), onenote::MathInlineObject{}});
      }
      out.push_back(TOVRIN_TRY(render_equation(std::move(items), display)));
    }
    i = end;
  }
  return out;
}

Result<std::string> render_rich_text(PageContext& context, const onenote::RichText& text) {
  StyleMap style;
  const bool has_objects = !text.embedded_objects.empty();
  if (!has_objects) {
    style = styling_to_css(text.paragraph_style);
    if (text.space_before > 0) style["padding-top"] = px_length(text.space_before);
    if (text.space_after > 0) style["padding-bottom"] = px_length(text.space_after);
    if (text.line_spacing_exact && *text.line_spacing_exact > 0)
      parser::log_warning("Paragraph exact line spacing not implemented; ignoring value " +
                          float_text(*text.line_spacing_exact));
    if (text.paragraph_alignment == onenote::ParagraphAlignment::Center) style["text-align"] = "center";
    else if (text.paragraph_alignment == onenote::ParagraphAlignment::Right) style["text-align"] = "right";
  }
  std::string html;
  if (auto icons = render_note_tag_icons(context, text.note_tags)) {
    html = std::move(icons->first);
    // On a shared property the style from the note tags replaces that of the paragraph.
    style_map_merge(style, std::move(icons->second));
  }
  std::string body;
  if (has_objects) {
    InkGroup ink{true, {}, {}};
    for (const auto& object : text.embedded_objects) {
      if (const auto* drawing = std::get_if<onenote::EmbeddedInk>(&object)) {
        add_to_ink_group(ink, drawing->ink, drawing->display_box);
        // Flushed after each drawing, so it keeps its place among the spaces and line breaks
        // around it.
        body += flush_ink_group(ink);
      } else if (const auto* space = std::get_if<onenote::InkSpace>(&object)) {
        body += fmt::format("<span class=\"ink-space\" style=\"padding-left: {}; padding-top: {};\"></span>",
                            px_length(space->width), px_length(space->height));
      } else {
        body += "<span class=\"ink-linebreak\"><br></span>";
      }
    }
  } else {
    if (text.run_boundaries.size() > text.run_styles.size())
      parser::log_warning(fmt::format("Some text runs have no corresponding styles: {} vs {}",
                                      text.run_boundaries.size(), text.run_styles.size()));
    std::vector<std::string> pieces;
    if (text.run_boundaries.empty()) {
      pieces.push_back(text.text);
    } else {
      std::u16string units = to_utf16(text.text);
      std::vector<std::u16string_view> cut;
      std::size_t end = units.size();
      // Cuts from the back and clamps each boundary to the previous cut, so one past the text
      // gives an empty run instead of an invalid range. "abcdef" with boundaries 2 and 4 yields
      // "ef", "cd", "ab", which the next loop puts back in order.
      for (auto it = text.run_boundaries.rbegin(); it != text.run_boundaries.rend(); ++it) {
        std::size_t b = std::min<std::size_t>(*it, end);
        cut.push_back(std::u16string_view(units).substr(b, end - b));
        end = b;
      }
      cut.push_back(std::u16string_view(units).substr(0, end));
      for (auto it = cut.rbegin(); it != cut.rend(); ++it) {
        auto decoded = from_utf16(*it);
        if (!decoded) return wrap_report("Failed to parse rich text contents", "unpaired surrogate");
        pieces.push_back(std::move(*decoded));
      }
    }
    std::string address;
    std::vector<std::string> rendered;
    std::vector<const onenote::ParagraphStyling*> styles;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      // The boundaries cut one more run than their own number, so a run may have no style; it is
      // then written as plain escaped text.
      const auto* run_style = k < text.run_styles.size() ? &text.run_styles[k] : nullptr;
      rendered.push_back(render_text_run(pieces[k], run_style, address));
      styles.push_back(run_style);
    }
    std::string joined;
    if (!text.run_styles.empty()) {
      // Equations are set in display form only when each run style is math; one plain run makes
      // them inline.
      bool display = true;
      for (const auto& s : text.run_styles) display = display && s.math_formatting;
      for (auto& g : TOVRIN_TRY(render_math_runs(rendered, styles, text.math_objects, display))) joined += g;
    } else {
      for (auto& r : rendered) joined += r;
    }
    body = convert_line_breaks(std::move(joined));
    // A no-break space keeps an empty paragraph from collapsing to no height.
    if (body.empty()) body = "\xC2\xA0";
  }
  html += body;
  // A styled run that opens with an address already starts with an anchor tag here, so this serves
  // paragraphs whose address came from a run without a style.
  if (starts_with_web_address(html)) {
    // The href copy is already escaped for & < >; only the quote would end the attribute.
    std::string href;
    for (char c : html) href += c == '"' ? std::string("&quot;") : std::string(1, c);
    html = "<a href=\"" + href + "\">" + html + "</a>";
  }
  StyleMap attributes;
  if (!style.empty()) attributes["style"] = style_declarations(style);
  const auto& style_id = text.paragraph_style.style_id;
  if (style_id && !context.list_item && is_tag_style_id(*style_id) && is_plain_tag_name(*style_id))
    return fmt::format("<{0} {1}>{2}</{0}>", *style_id, style_attributes(attributes), html);
  if (!style.empty()) return "<span " + style_attribute(style) + ">" + html + "</span>";
  return html;
}

}  // namespace tovrin::html
