/*
 * Writes a notebook as a tree of folders and section pages under the output folder, then one
 * contents page beside the notebook's folder. render_notebook makes the folders and walks the
 * entries through the recursive render_entry, which adds to a shared table of contents in reading
 * order. The contents page is written last, from the finished table, so a failure on the way
 * leaves no contents page from this run. Tab colours for the table come from section_tab_colour.
 */
#include <algorithm>
#include <cmath>

#include "html/convert.h"
#include "html/output_names.h"
#include "parser/onenote/onenote_fs.h"

namespace tovrin::html {

namespace {

std::string relative_to(const std::string& path, const std::string& base) {
  // The added slash keeps the match to whole folder names: with base "out", "out/N/S" becomes
  // "N/S" but "out2/S" stays whole.
  std::string prefix = base.empty() || base.back() == '/' ? base : base + "/";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

struct NotebookOutput {
  // Both references point at render_notebook's arguments, so this object must not outlive that
  // call.
  const std::string& folder;
  const SectionWritten& written;
  std::vector<TocEntry> toc;
};

Status render_entry(const onenote::SectionEntry& entry, const std::string& folder, NotebookOutput& output,
                    std::uint32_t level, std::set<std::string>& used, int depth) {
  if (depth > kMaxGroupDepth) return report("Section groups are nested too deeply");
  if (const auto* group = entry.group()) {
    // Siblings share `used`, so two groups of the same name get different folders. The 5 leaves
    // room for ".html" within the name limit.
    std::string group_folder = join_path(folder, unique_name(used, group->display_name, "Untitled Section", 5));
    if (auto made = onenote::fs::long_create_dir_all(group_folder); made.is_error())
      return report(made.error().message());
    // Added before the children are rendered, so a group's heading precedes its sections in the
    // table.
    output.toc.push_back({true, group->display_name, {}, std::nullopt, level});
    // Names need to be unique only within one folder, so each group starts a new set.
    std::set<std::string> inner;
    for (const auto& child : group->entries)
      if (auto failed = render_entry(child, group_folder, output, level + 1, inner, depth + 1)) return failed;
    return std::nullopt;
  }
  const auto& section = *entry.section();
  SectionContext context;
  std::string section_folder = TOVRIN_TRY(render_section(section, context, folder, used));
  std::optional<TabColour> colour;
  if (section.color) colour = section_tab_colour(*section.color);
  // The link is relative to the output folder, not the notebook's folder, because the contents
  // page lies in the output folder.
  output.toc.push_back({false, section.display_name, relative_to(section_folder, output.folder), colour, level});
  return output.written ? output.written(section_folder + ".html") : std::nullopt;
}

}  // namespace

Status render_notebook(const onenote::Notebook& notebook, std::string_view name, const std::string& output_folder,
                       const SectionWritten& written) {
  if (auto made = onenote::fs::long_create_dir_all(output_folder); made.is_error())
    return report(made.error().message());
  std::set<std::string> top;
  // The set is empty here, so this only sanitises and shortens the name; no number is added. The
  // page title below uses the name as given.
  std::string folder_name = unique_name(top, name, "Untitled Notebook", 5);
  std::string notebook_folder = join_path(output_folder, folder_name);
  if (auto made = onenote::fs::long_create_dir_all(notebook_folder); made.is_error())
    return report(made.error().message());
  NotebookOutput output{output_folder, written, {}};
  std::set<std::string> used;
  for (const auto& entry : notebook.entries)
    if (auto failed = render_entry(entry, notebook_folder, output, 0, used, 0)) return failed;
  std::string text = render_notebook_template(std::string(name), output.toc);
  auto saved = onenote::fs::long_write_file_with_parents(
      join_path(output_folder, folder_name + ".html"),
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (saved.is_error()) return report(saved.error().message());
  return std::nullopt;
}

// Keeps the hue, sets full saturation and takes 80% of the lightness. Blue (0, 0, 255) has hue 240
// and lightness 0.5, which becomes 0.4; then c is 0.8 and m is 0, giving (0, 0, 204).
TabColour section_tab_colour(const parser::Color& colour) {
  float r = colour.r / 255.0f, g = colour.g / 255.0f, b = colour.b / 255.0f;
  float max = std::max({r, g, b}), min = std::min({r, g, b});
  float l = (max + min) / 2, h = 0;
  if (max != min) {
    float d = max - min;
    // Exact float comparison works, since max is a copy of one of the three values.
    if (max == r) h = 60 * std::fmod((g - b) / d, 6.0f);
    else if (max == g) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((r - g) / d + 4);
  }
  float s = 1.0f;
  l = std::clamp(l, 0.0f, 1.0f) * 0.8f;
  h = std::fmod(h, 360.0f);
  // Hue is negative when red is largest and blue exceeds green: (255, 0, 128) gives about -30,
  // which becomes 330.
  if (h < 0) h += 360;
  float c = (1 - std::fabs(2 * l - 1)) * s;
  float x = c * (1 - std::fabs(std::fmod(h / 60, 2.0f) - 1));
  float m = l - c / 2;
  float rr = 0, gg = 0, bb = 0;
  if (h < 60) rr = c, gg = x;
  else if (h < 120) rr = x, gg = c;
  else if (h < 180) gg = c, bb = x;
  else if (h < 240) gg = x, bb = c;
  else if (h < 300) rr = x, bb = c;
  else rr = c, bb = x;
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::nearbyint(std::clamp((v)*255.0f, 0.0f, 255.0f))); };
  return TabColour{byte(rr + m), byte(gg + m), byte(bb + m), colour.alpha / 255.0f};
}

}  // namespace tovrin::html
