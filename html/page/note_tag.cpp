/*
 * Draws note tags as inline SVG icons in front of a piece of HTML. A tag's shape and completion
 * state are mapped to an icon record, which the renderer turns into a span, while the tag's
 * colours are gathered into one style for the enclosing div. Icon fills do not travel in the
 * returned markup: they are added as rules to the page context, so the page's stylesheet has to be
 * written from that context after rendering. The checkbox query uses the same shape mapping, so it
 * agrees with what gets drawn.
 */
#include "html/page/page.h"

#include <fmt/format.h>

#include "parser/log.h"

namespace tovrin::html {

namespace {

using onenote::NoteTagShape;

constexpr std::string_view kGreen = "#369950", kYellow = "#ffd678", kBlue = "#4673b7", kRed = "#db5b4d",
                           kOrange = "#dba24d", kPink = "#f78b9d";

// Wraps a glyph in a 24 by 24 SVG, behind an unpainted path that spans the whole box. All
// arguments are inserted verbatim, so they must already be valid markup, and `extra_root` has to
// start with a space because it follows a closing quote directly.
std::string svg(std::string_view glyph, std::string_view extra_root = {}, std::string_view title = {},
                std::string_view box = "M0 0h24v24H0z") {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"";
  out += extra_root;
  out += ">\n";
  if (!title.empty()) out += fmt::format("    <title>{}</title>\n", title);
  out += fmt::format("    <g>\n        <path fill=\"none\" d=\"{}\"/>\n        {}\n    </g>\n</svg>\n", box, glyph);
  return out;
}

// Like the other fixed glyphs below, built on first use and then shared by reference for the rest
// of the process.
const std::string& unchecked_box() {
  static const std::string s =
      svg("<path d=\"M4 3h16a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1zm1 2v14h14V5H5z\"/>",
          " class=\"checkbox-icon\"", "Unchecked");
  return s;
}
const std::string& checked_box() {
  static const std::string s = svg(
      "<path d=\"M4 3h16a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1zm6.6 13.2l7.1-7.1-1.4-1.4-5.7 "
      "5.7-2.8-2.8-1.4 1.4 4.2 4.2z\"/>",
      {}, "Checked");
  return s;
}

constexpr std::string_view kStarGlyph =
    "<path d=\"M12 18.26l-7.053 3.948 1.575-7.928L.587 8.792l8.027-.952L12 .5l3.386 7.34 8.027.952-5.935 5.488 1.575 "
    "7.928z\"/>";
// Assembled by hand instead of through svg(), because this root carries an explicit width and
// height and has no group or background path.
const std::string& star() {
  static const std::string s =
      std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\">") +
      std::string(kStarGlyph) + "</svg>";
  return s;
}
const std::string& right_arrow() {
  static const std::string s =
      svg("<path d=\"M16.172 11l-5.364-5.364 1.414-1.414L20 12l-7.778 7.778-1.414-1.414L16.172 13H4v-2z\"/>");
  return s;
}
const std::string& flag() {
  static const std::string s =
      svg("<path d=\"M3 3h9.382a1 1 0 0 1 .894.553L14 5h6a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1h-6.382a1 1 0 0 1-.894-.553L12 "
          "16H5v6H3V3z\"/>");
  return s;
}
const std::string& person() {
  static const std::string s = svg("<path d=\"M12 2a5 5 0 1 1 0 10a5 5 0 1 1 0-10zM3 22a9 8 0 0 1 18 0z\"/>");
  return s;
}
const std::string& question_mark() {
  static const std::string s = svg(
      "<path d=\"M11 16h2v2h-2zM12 4a4.5 4.5 0 0 1 2.3 8.4c-.8.5-1.3 1-1.3 1.6v.5h-2V14c0-1.5 1-2.4 2-3a2.5 2.5 0 1 "
      "0-3.5-2.3H7.5A4.5 4.5 0 0 1 12 4z\"/>",
      {}, {}, "M0 0H24V24H0z");
  return s;
}

// Markup for the shapes drawn without a colour of their own. Shapes without a case, QuestionMark
// among them, fall to the default and get the question mark.
std::string plain_glyph(NoteTagShape shape) {
  switch (shape) {
    case NoteTagShape::HighPriority:
      return svg(
          "<path d=\"M12 2a10 10 0 1 1 0 20a10 10 0 1 1 0-20zm0 2a8 8 0 1 0 0 16a8 8 0 1 0 0-16zm-1 3h2v7h-2zm0 "
          "8h2v2h-2z\"/>");
    case NoteTagShape::ContactInformation:
      return svg(
          "<path fill-rule=\"nonzero\" d=\"M6.6 10.8a15 15 0 0 0 6.6 6.6l2.2-2.2a1 1 0 0 1 1-.25 11.4 11.4 0 0 "
          "0 3.6.57 1 1 0 0 1 1 1V20a1 1 0 0 1-1 1A17 17 0 0 1 3 4a1 1 0 0 1 1-1h3.5a1 1 0 0 1 1 1 11.4 11.4 0 "
          "0 0 .57 3.6 1 1 0 0 1-.25 1z\"/>");
    case NoteTagShape::LightBulb:
      return svg(
          "<path d=\"M9 21h6v1H9zM12 2a7 7 0 0 1 4 12.7V18H8v-3.3A7 7 0 0 1 12 2zm0 2a5 5 0 0 0-2.9 "
          "9.1l.9.6V16h4v-2.3l.9-.6A5 "
          "5 0 0 0 12 4z\"/>");
    case NoteTagShape::Home: return svg("<path d=\"M12 3l9 8h-3v9h-5v-6h-2v6H6v-9H3z\"/>");
    case NoteTagShape::CommentBubble:
      return svg("<path d=\"M4 3h16a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H9l-5 4v-4H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z\"/>");
    case NoteTagShape::AwardRibbon:
      return svg(
          "<path d=\"M12 1a7 7 0 1 1 0 14a7 7 0 1 1 0-14zM8 15.5l-1 7.5 5-2.5 5 2.5-1-7.5a8.5 8.5 0 0 1-8 0z\"/>");
    case NoteTagShape::EMailMessage: return svg("<path d=\"M2 11l20-8-6 18-4-7zm5 0l6 2 1 4 3-10z\"/>");
    case NoteTagShape::Contact:
      return svg(
          "<path d=\"M7 5a3 3 0 1 1 0 6a3 3 0 1 1 0-6zM2 19a5 5 0 0 1 10 0zM14 6h8v2h-8zm0 5h8v2h-8zm0 5h8v2h-8z\"/>");
    case NoteTagShape::MusicalNote: return svg("<path d=\"M12 13.535V3h8v3h-6v11a4 4 0 1 1-2-3.465z\"/>");
    case NoteTagShape::MovieClip:
      return svg(
          "<path d=\"M3 4h18v16H3zm2 2v2h2V6zm12 0v2h2V6zM5 10v4h14v-4zm0 6v2h2v-2zm12 0v2h2v-2zM9 6v2h6V6zm0 "
          "10v2h6v-2z\"/>");
    case NoteTagShape::HyperlinkGlobe:
      return svg(
          "<path d=\"M10.6 13.4a1 1 0 0 1 0-1.4l3-3a1 1 0 0 1 1.4 1.4l-3 3a1 1 0 0 1-1.4 0zM8 11l-2.5 2.5a2.8 2.8 0 "
          "0 0 4 4L12 15l1.4 1.4-2.5 2.5a4.8 4.8 0 0 1-6.8-6.8L6.6 9.6zm8 2l2.5-2.5a2.8 2.8 0 0 0-4-4L12 9l-1.4-1.4 "
          "2.5-2.5a4.8 4.8 0 0 1 6.8 6.8L17.4 14.4z\"/>");
    case NoteTagShape::Padlock:
      return svg(
          "<path d=\"M6 10V7a6 6 0 0 1 12 0v3h1a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V11a1 1 0 0 1 1-1zm2 "
          "0h8V7a4 4 0 0 0-8 0z\"/>");
    case NoteTagShape::OpenBook:
      return svg(
          "<path d=\"M2 4h7a3 3 0 0 1 3 3 3 3 0 0 1 3-3h7v15h-7a2 2 0 0 0-2 2h-2a2 2 0 0 0-2-2H2zm2 2v11h5a4 4 0 0 1 "
          "2 .5V7a1 1 0 0 0-1-1zm16 0h-6a1 1 0 0 0-1 1v10.5a4 4 0 0 1 2-.5h5z\"/>");
    case NoteTagShape::BlankPaperWithLines:
      return svg(
          "<path d=\"M5 2h10l5 5v14a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1zm1 2v16h12V8h-4V4zm2 6h8v1.5H8zm0 "
          "3.5h8V15H8zm0 3.5h8v1.5H8z\"/>");
    case NoteTagShape::Pen: return svg("<path d=\"M15.5 3.5l5 5L9 20H4v-5zm0 2.8L6 15.8V18h2.2l9.5-9.5z\"/>");
    default: return question_mark();
  }
}

// What the renderer needs to know about one icon. `fill` is only a view, so it must point at a
// literal or constant that outlives the record; an empty fill means no CSS rule is made.
// `checkbox` controls the ARIA attributes and the answer of has_checkbox_tag, not the drawing.
struct Icon {
  std::string markup;
  std::string_view fill;
  bool large = false;
  bool checkbox = false;
};

// Wraps the small mark laid with a checkbox; it may be SVG or plain text such as "1".
std::string secondary(std::string_view mark) {
  return "<span class=\"icon-secondary\"><span class=\"content\">" + std::string(mark) + "</span></span>";
}

// Maps a shape to its icon. Only NoIcon gives nullopt; an unknown shape still gives a question
// mark. The first switch returns for NoIcon and the box shapes, the second deals with everything
// left over.
std::optional<Icon> icon_for(NoteTagShape shape, bool completed) {
  using S = NoteTagShape;
  const std::string& box = completed ? checked_box() : unchecked_box();
  // Builds a box with an optional mark after it. A completed GreenCheckBox1 becomes the checked
  // box followed by the span holding "1", with fill #369950 and both flags true.
  auto checkbox = [&](std::string_view colour, std::string mark = {}) {
    return Icon{box + (mark.empty() ? std::string() : secondary(mark)), colour, true, true};
  };
  switch (shape) {
    case S::NoIcon: return std::nullopt;
    case S::GreenCheckBox: return checkbox(kGreen);
    case S::YellowCheckBox: return checkbox(kYellow);
    case S::BlueCheckBox: return checkbox(kBlue);
    case S::GreenStarCheckBox: return checkbox(kGreen, star());
    case S::YellowStarCheckBox: return checkbox(kYellow, star());
    case S::BlueStarCheckBox: return checkbox(kBlue, star());
    case S::GreenExclamationCheckBox: return checkbox(kGreen, "!");
    case S::YellowExclamationCheckBox: return checkbox(kYellow, "!");
    case S::BlueExclamationCheckBox: return checkbox(kBlue, "!");
    case S::GreenRightArrowCheckBox: return checkbox(kGreen, right_arrow());
    case S::YellowRightArrowCheckBox: return checkbox(kYellow, right_arrow());
    case S::BlueRightArrowCheckBox: return checkbox(kBlue, right_arrow());
    case S::GreenCheckBox1: return checkbox(kGreen, "1");
    case S::GreenCheckBox2: return checkbox(kGreen, "2");
    case S::GreenCheckBox3: return checkbox(kGreen, "3");
    case S::YellowCheckBox1: return checkbox(kYellow, "1");
    case S::YellowCheckBox2: return checkbox(kYellow, "2");
    case S::YellowCheckBox3: return checkbox(kYellow, "3");
    case S::BlueCheckBox1: return checkbox(kBlue, "1");
    case S::BlueCheckBox2: return checkbox(kBlue, "2");
    case S::BlueCheckBox3: return checkbox(kBlue, "3");
    case S::GreenPersonCheckBox: return checkbox(kGreen, person());
    case S::YellowPersonCheckBox: return checkbox(kYellow, person());
    case S::BluePersonCheckBox: return checkbox(kBlue, person());
    case S::GreenFlagCheckBox: return checkbox(kGreen, flag());
    case S::RedFlagCheckBox: return checkbox(kRed, flag());
    case S::BlueFlagCheckBox: return checkbox(kBlue, flag());
    default: break;
  }
  // Reached only by shapes the first switch let through, so these strings are not built for pages
  // that use nothing but boxes.
  static const std::string check_mark =
      svg("<path d=\"M10 15.172l9.192-9.193 1.415 1.414L10 18l-6.364-6.364 1.414-1.414z\"/>");
  static const std::string circle = svg("<circle cx=\"12\" cy=\"12\" r=\"10\"/>", {}, "Checked");
  static const std::string square =
      svg("<path d=\"M4 3h16a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z\"/>", {}, "Checked");
  switch (shape) {
    // Check marks count as checkboxes, yet their drawing ignores `completed`; the state shows only
    // in the aria-checked attribute.
    case S::GreenCheckMark: return Icon{check_mark, kGreen, true, true};
    case S::YellowCheckMark: return Icon{check_mark, kYellow, true, true};
    case S::BlueCheckMark: return Icon{check_mark, kBlue, true, true};
    case S::GreenCircle: return Icon{circle, kGreen, false, false};
    case S::YellowCircle: return Icon{circle, kYellow, false, false};
    case S::BlueCircle: return Icon{circle, kBlue, false, false};
    case S::RedSquare: return Icon{square, kRed, true, false};
    case S::YellowSquare: return Icon{square, kYellow, true, false};
    case S::BlueSquare: return Icon{square, kBlue, true, false};
    case S::GreenSquare: return Icon{square, kGreen, true, false};
    case S::OrangeSquare: return Icon{square, kOrange, true, false};
    case S::PinkSquare: return Icon{square, kPink, true, false};
    case S::YellowStar: return Icon{star(), "#ffd678", false, false};
    case S::QuestionMark:
    case S::HighPriority:
    case S::ContactInformation:
    case S::LightBulb:
    case S::Home:
    case S::CommentBubble:
    case S::AwardRibbon:
    case S::EMailMessage:
    case S::Contact:
    case S::MusicalNote:
    case S::MovieClip:
    case S::HyperlinkGlobe:
    case S::Padlock:
    case S::OpenBook:
    case S::BlankPaperWithLines:
    // A new shape needs a case both in this list and in plain_glyph. Listed only here, it would be
    // drawn as a question mark without a warning.
    case S::Pen: return Icon{plain_glyph(shape), {}, false, false};
    default:
      parser::log_warning("Unsupported icon type: " + std::string(onenote::note_tag_shape_name(shape)));
      return Icon{question_mark(), {}, false, false};
  }
}

std::string rgb(const parser::ColorRef& c) { return fmt::format("rgb({},{},{})", c.r, c.g, c.b); }

}  // namespace

// True as soon as one tag on the element's own text has a checkbox icon. Only direct contents are
// searched, not nested elements. Since it goes through icon_for, an unsupported shape is logged by
// this query as well as by rendering.
bool has_checkbox_tag(const onenote::OutlineElement& element) {
  for (const auto& content : element.contents) {
    const auto* text = std::get_if<onenote::RichText>(&content);
    if (text == nullptr) continue;
    for (const auto& tag : text->note_tags) {
      // A tag may lack a definition, and then there is no shape to look up.
      if (!tag.definition) continue;
      auto icon = icon_for(tag.definition->shape, tag.status.completed);
      if (icon && icon->checkbox) return true;
    }
  }
  return false;
}

// Returns the icon spans and the style for the element around them. Nullopt means there were no
// tags at all; a list whose tags all lack a definition still gives a pair, with both parts empty.
std::optional<std::pair<std::string, StyleMap>> render_note_tag_icons(PageContext& context,
                                                                      const std::vector<onenote::NoteTag>& tags) {
  if (tags.empty()) return std::nullopt;
  std::string icons;
  StyleMap wrapper;
  for (const auto& tag : tags) {
    if (!tag.definition) continue;
    const auto& definition = *tag.definition;
    // Colours are taken before the icon is looked up, so a tag without an icon still highlights
    // its text. All tags share one wrapper, so the last explicit colour wins: a yellow highlight
    // followed by a green one leaves green. Automatic colours are skipped and do not reset an
    // earlier one.
    if (definition.highlight_color && !definition.highlight_color->is_auto())
      wrapper["background-color"] = rgb(*definition.highlight_color);
    if (definition.text_color && !definition.text_color->is_auto()) wrapper["color"] = rgb(*definition.text_color);
    auto icon = icon_for(definition.shape, tag.status.completed);
    // The tag's name goes with it, so a reader can match the tag itself and not only its shape;
    // a tag drawn without an icon (a highlight) leaves an empty mark that carries its name.
    if (!icon) {
      // Without a label there is nothing to carry, so the tag adds no span and only its colours
      // remain.
      if (!definition.label.empty())
        icons += "<span " + style_attributes({{"class", "note-tag-icon -none"}, {"data-tag-name", definition.label}}) +
                 "></span>";
      continue;
    }
    std::string classes = "note-tag-icon";
    if (!icon->fill.empty()) {
      std::string name = unique_class_name(context, "icon");
      classes += " " + name;
      // The child selector reaches the icon's own SVG but not a mark inside the secondary span,
      // which sits one level deeper. A star in a green box therefore does not take the box's green
      // from this rule.
      context.css_rules[fmt::format(".{0} > svg, .{0} > img", name)] = StyleMap{{"fill", std::string(icon->fill)}};
    }
    if (icon->checkbox) classes += " -checkbox";
    classes += icon->large ? " -large" : " -normal";
    StyleMap attributes{{"class", classes}};
    if (!definition.label.empty()) attributes["data-tag-name"] = definition.label;
    // The icon is a drawing and not a form control, so its role and state are spelled out for
    // assistive technology, and aria-disabled says it cannot be toggled.
    if (icon->checkbox) {
      attributes["role"] = "checkbox";
      attributes["aria-checked"] = tag.status.completed ? "true" : "false";
      attributes["aria-disabled"] = "true";
    }
    // The markup is appended as it is, since it is already finished SVG or spans; the label went
    // in through the attributes.
    icons += "<span " + style_attributes(attributes) + ">" + icon->markup + "</span>";
  }
  return std::make_pair(std::move(icons), std::move(wrapper));
}

// Puts the icons ahead of `html` inside one styled div. With no tags the input comes back
// unchanged and without a div; with any tag the div is written, even if no icon was drawn. `html`
// is inserted verbatim, so it must be finished markup.
std::string wrap_with_note_tags(PageContext& context, const std::vector<onenote::NoteTag>& tags, std::string html) {
  auto icons = render_note_tag_icons(context, tags);
  if (!icons) return html;
  return "<div " + style_attribute(icons->second) + ">" + icons->first + html + "</div>";
}

}  // namespace tovrin::html
