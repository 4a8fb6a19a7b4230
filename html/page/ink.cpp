/*
 * Turns ink drawings into SVG markup in two stages. add_to_ink_group measures a drawing, places it
 * and adds one path entry to the group; flush_ink_group merges the collected entries into a single
 * svg element and empties the group. Drawings added between two flushes therefore share one
 * picture. Stroke points are in himetric units, while entries hold pixels. Both stages read
 * inline_group, so it must not change between the first add and the flush.
 */
#include "html/page/page.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace tovrin::html {

namespace {

// An inch is 2540 himetric units or 96 CSS pixels, and 2540 / 96 = 26.458; the next constant is
// the inverse.
constexpr float kHimetricPerPixel = 26.458334f;
constexpr float kPixelsPerHimetric = 0.037795275f;
// In himetric, about 5.3 pixels. It widens the measured extent only; the drawn stroke width does
// not use it.
constexpr float kMinPenSize = 140.0f;

float hundredths(float v) { return std::round(v * 100.0f) / 100.0f; }

}  // namespace

// The first point is absolute and is shifted by tx, ty; the later ones are steps from the point
// before, so they take no shift and fit the relative "l" command. With tx = 2540, a first x of
// 1000 gives 3540 * 0.0378 = 133.8, floored to 133.
std::string ink_path_data(const onenote::InkStroke& stroke, float tx, float ty) {
  if (stroke.path.empty()) return {};
  const auto& first = stroke.path.front();
  std::string out = fmt::format("M {} {} l", float_text(std::floor((tx + first.x) * kPixelsPerHimetric)),
                                float_text(std::floor((ty + first.y) * kPixelsPerHimetric)));
  // A zero-length line makes the stroke's caps draw a dot; a move alone would paint nothing.
  if (stroke.path.size() == 1) return out + " 0 0";
  for (std::size_t i = 1; i < stroke.path.size(); ++i)
    out += fmt::format(" {} {}", float_text(hundredths(stroke.path[i].x * kPixelsPerHimetric)),
                       float_text(hundredths(stroke.path[i].y * kPixelsPerHimetric)));
  return out;
}

void add_to_ink_group(InkGroup& group, const onenote::Ink& ink, const std::optional<onenote::InkBoundingBox>& box) {
  if (ink.kind == onenote::Ink::Kind::Group) {
    // The nearest enclosing group that has a bounding box supplies the one its children fall back
    // on.
    for (const auto& child : ink.children) add_to_ink_group(group, child, ink.bounding_box ? ink.bounding_box : box);
    return;
  }
  if (ink.strokes.empty()) return;
  const auto& first = ink.strokes.front();
  float pen = std::isnan(first.height) ? first.width : std::max(first.width, first.height);
  pen = std::max(pen, kMinPenSize);
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  for (const auto& stroke : ink.strokes) {
    float x = 0, y = 0;
    for (std::size_t i = 0; i < stroke.path.size(); ++i) {
      // Running sums turn the steps back into absolute positions, which the extent needs.
      x = i == 0 ? stroke.path[i].x : x + stroke.path[i].x;
      y = i == 0 ? stroke.path[i].y : y + stroke.path[i].y;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  // Strokes without points have no extent: such a drawing has nothing to draw.
  if (!std::isfinite(min_x) || !std::isfinite(min_y)) return;
  // Half a pen on either side plus one spare pixel: strokes 100 pixels wide with a pen of 140 give
  // 100 + 5.29 + 1, rounded up to 107.
  float width = std::ceil((max_x - min_x + pen + kHimetricPerPixel) / kHimetricPerPixel);
  float height = std::ceil((max_y - min_y + pen + kHimetricPerPixel) / kHimetricPerPixel);
  std::optional<onenote::InkBoundingBox> used_box;
  if (group.inline_group) {
    if (ink.bounding_box) used_box = ink.bounding_box;
    else if (box)
      used_box = onenote::InkBoundingBox{box->x * kHimetricPerPixel, box->y * kHimetricPerPixel,
                                         box->width * kHimetricPerPixel, box->height * kHimetricPerPixel};
  }
  float bx = used_box ? used_box->x : 0, by = used_box ? used_box->y : 0;
  // One offset unit is 48 pixels, so an offset of 2 is 96. Inline ink ignores offsets, as the text
  // flow places it.
  float ox = group.inline_group ? 0 : ink.offset_horizontal.value_or(0) * 48.0f;
  float oy = group.inline_group ? 0 : ink.offset_vertical.value_or(0) * 48.0f;
  float left = ox + (min_x - pen / 2 - bx) / kHimetricPerPixel;
  float top = oy + (min_y - pen / 2 - by) / kHimetricPerPixel;
  float box_width = used_box ? used_box->width / kHimetricPerPixel : width;
  float box_height = used_box ? used_box->height / kHimetricPerPixel : height;
  // The extent cancels out here: tx comes to ox in himetric minus bx, so a point lands at its own
  // position whatever the drawing's bounds are.
  float tx = kHimetricPerPixel * left - (min_x - pen / 2);
  float ty = kHimetricPerPixel * top - (min_y - pen / 2);
  std::string data;
  for (std::size_t i = 0; i < ink.strokes.size(); ++i) {
    if (i) data += ' ';
    data += ink_path_data(ink.strokes[i], tx, ty);
  }
  // All strokes become one path, so the first stroke's colour, opacity, width and tip apply to the
  // whole drawing.
  StyleMap attributes{{"d", data}, {"fill", "none"}};
  float opacity = first.transparency ? (255.0f - *first.transparency) / 256.0f : 255.0f / 256.0f;
  attributes["opacity"] = fmt::format("{:.2f}", opacity);
  // Red is in the low byte: 0xFF8000 gives rgb(0, 128, 255). Without a colour the system text
  // colour is used.
  attributes["stroke"] = first.color ? fmt::format("rgb({}, {}, {})", *first.color & 0xFF, (*first.color >> 8) & 0xFF,
                                                   (*first.color >> 16) & 0xFF)
                                     : "WindowText";
  attributes["stroke-width"] = float_text(std::round(first.height * kPixelsPerHimetric));
  bool round_tip = !first.pen_tip || *first.pen_tip == 0;
  attributes["stroke-linejoin"] = round_tip ? "round" : "bevel";
  attributes["stroke-linecap"] = round_tip ? "round" : "square";
  for (const auto& stroke : ink.strokes)
    if (stroke.recognized_word && !stroke.recognized_word->alternatives.empty())
      group.words.emplace_back(stroke.recognized_word->word_index, stroke.recognized_word->alternatives.front());
  group.entries.push_back(
      {"<path " + style_attributes(attributes) + " />", width, height, box_width, box_height, left, top});
}

std::string flush_ink_group(InkGroup& group) {
  if (group.entries.empty()) {
    group.words.clear();
    return {};
  }
  float min_left = std::numeric_limits<float>::infinity(), min_top = min_left;
  for (const auto& e : group.entries) {
    min_left = std::min(min_left, e.left);
    min_top = std::min(min_top, e.top);
  }
  float w = -std::numeric_limits<float>::infinity(), h = w, bw = w, bh = w;
  for (const auto& e : group.entries) {
    w = std::max(w, e.left + e.width - min_left);
    h = std::max(h, e.top + e.height - min_top);
    bw = std::max(bw, e.left + e.box_width - min_left);
    bh = std::max(bh, e.top + e.box_height - min_top);
  }
  // Rounded only after the sizes are taken from the exact values, and before both uses, so that
  // the style and the viewBox agree.
  min_left = hundredths(min_left);
  min_top = hundredths(min_top);
  w = hundredths(w);
  h = hundredths(h);
  bw = hundredths(bw);
  bh = hundredths(bh);
  StyleMap style{
      {"position", "absolute"},        {"left", float_text(min_left) + "px"}, {"top", float_text(min_top) + "px"},
      {"width", float_text(w) + "px"}, {"height", float_text(h) + "px"},      {"pointer-events", "none"}};
  // The viewBox repeats the CSS position and size, so one SVG unit is one pixel and the paths keep
  // their coordinates unchanged.
  StyleMap attributes{
      {"viewBox", fmt::format("{} {} {} {}", float_text(min_left), float_text(min_top), float_text(w), float_text(h))},
      {"style", style_declarations(style)}};
  std::string title;
  std::vector<std::uint32_t> seen;
  std::string words;
  for (const auto& [index, text] : group.words) {
    // Strokes of one word share its index, and only the first counts: (0, "to"), (0, "to"), (1,
    // "do") gives "to do".
    if (std::find(seen.begin(), seen.end(), index) != seen.end()) continue;
    seen.push_back(index);
    if (!words.empty()) words += ' ';
    words += text;
  }
  if (!words.empty()) title = "<title>" + html_escape(words) + "</title>";
  std::string paths;
  for (const auto& e : group.entries) paths += e.markup;
  std::string svg = "<svg " + style_attributes(attributes) + ">" + title + paths + "</svg>";
  group.entries.clear();
  group.words.clear();
  if (!group.inline_group) return svg;
  // The svg is positioned absolutely and takes no room in the line, so the span reserves the box's
  // size for it.
  StyleMap span{{"width", float_text(bw) + "px"}, {"height", float_text(bh) + "px"}};
  return "<span " + style_attribute(span) + " class=\"ink-text\">" + svg + "</span>";
}

}  // namespace tovrin::html
