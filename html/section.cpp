/*
 * Writes one section to disk as a folder of page files, with a section file beside that folder
 * linking to them. render_section first claims a name for the section, then takes its pages in
 * order through title, file name, HTML, written file and navigation entry. The section file comes
 * last because its list is built from those entries. The first failure is returned at once, and
 * files written before it stay on disk.
 */
#include <fmt/format.h>

#include "html/convert.h"
#include "html/output_names.h"
#include "html/page/page.h"
#include "parser/onenote/onenote_fs.h"

namespace tovrin::html {

namespace {

// Passes repeat until neither end matches, because blanks can alternate. In space, no-break space,
// space, "a", the first pass drops the first two and the second pass drops the last. Text made
// only of blanks ends up empty.
std::string trim_white_space(const std::string& text) {
  // ASCII and the common Unicode blanks; the title keeps them, only the file name drops them.
  static const std::string_view kBlanks[] = {
      " ", "\t", "\n", "\v", "\f", "\r", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x83", "\xE2\x80\x82", "\xE2\x80\x89"};
  std::string_view view(text);
  bool changed = true;
  while (changed && !view.empty()) {
    changed = false;
    for (auto blank : kBlanks) {
      if (view.starts_with(blank)) {
        view.remove_prefix(blank.size());
        changed = true;
      }
      if (view.ends_with(blank)) {
        view.remove_suffix(blank.size());
        changed = true;
      }
    }
  }
  return std::string(view);
}

// The prefix ends in a slash so that only whole folder names match: base "out/A" turns
// "out/A/p.html" into "p.html" but leaves "out/AB/p.html" alone.
std::string relative_to(const std::string& path, const std::string& base) {
  if (base.empty()) return path;
  std::string prefix = base.back() == '/' ? base : base + "/";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

}  // namespace

Result<std::string> render_section(const onenote::Section& section, SectionContext& context, const std::string& folder,
                                   std::set<std::string>& used_names) {
  // One name serves both the folder and the section file, so they can never part.
  std::string name = unique_name(used_names, section.display_name, "Untitled Section", 5);
  std::string section_folder = join_path(folder, name);
  if (auto made = onenote::fs::long_create_dir_all(section_folder); made.is_error())
    return report(made.error().message());
  std::vector<NavEntry> entries;
  std::uint32_t untitled = 0;
  for (const auto& series : section.page_series) {
    for (const auto& page : series.pages) {
      std::string title;
      if (page.title_text) title = *page.title_text;
      else title = fmt::format("Untitled Page {}", ++untitled);
      std::string base = trim_white_space(title);
      for (char& c : base)
        if (c == '/') c = '_';
      // A title whose sanitized form is empty takes the next untitled number for its file name,
      // while the list still shows the title as given. A page without a title was already counted
      // above and must not be counted twice.
      std::string fallback = sanitize(base).empty()
                                 ? fmt::format("Untitled Page {}", page.title_text ? ++untitled : untitled)
                                 : std::string();
      std::string file_name = unique_name(context.page_names, base, fallback, 5) + ".html";
      std::string page_path = join_path(section_folder, file_name);
      PageContext page_context{section_folder, context, {}, {}, {}, false, 0};
      std::string html = TOVRIN_TRY(render_page(page_context, page));
      auto written = onenote::fs::long_write_file_with_parents(
          page_path, std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
      if (written.is_error()) return report(written.error().message());
      // The link is relative to the parent folder, where the section file lies, so it keeps the
      // section folder's name in front.
      entries.push_back({title, relative_to(page_path, folder), static_cast<std::int32_t>(page.level)});
    }
  }
  std::string text = render_section_template(section.display_name, entries, section.lost_pages);
  auto written = onenote::fs::long_write_file_with_parents(
      join_path(folder, name + ".html"), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (written.is_error()) return report(written.error().message());
  return section_folder;
}

}  // namespace tovrin::html
