/*
 * Picks the reader by the input's file extension, parses the file and passes the result to the
 * HTML renderers. A single section goes straight to render_section; a notebook folder or a package
 * goes through render_notebook, which also needs a name taken from the path. Parse failures pass
 * through failure_report, which logs the full text and returns a shortened one. An empty status
 * means success.
 */
#include "html/convert.h"
#include "html/output_names.h"
#include "parser/log.h"
#include "parser/onenote/section.h"

namespace tovrin::html {

namespace {

// Trailing separators are dropped first, so "a/b/" gives "b". The result is a view into the
// argument and lives no longer than it.
std::string_view last_component(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  auto cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view parent_of(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  // Without a separator there is no parent to name and the view is empty; "/x" gives an empty view
  // too, which convert_to_html has to tell apart.
  auto cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

// The failure as the user reads it; the place in the reader that found it goes to the log only.
Report failure_report(const parser::Error& failure) {
  std::string text = failure.message();
  parser::log_warning(text);
  // Cuts from the last " (in " only if the text also ends in ")", so "Bad header (in read_header)"
  // becomes "Bad header".
  if (auto at = text.rfind(" (in "); at != std::string::npos && text.ends_with(")")) text.erase(at);
  return report(std::move(text));
}

}  // namespace

Status convert_to_html(std::string_view input_path, std::string_view output_folder,
                       std::vector<onenote::UnreadableSection>* unreadable, const SectionWritten& written) {
  // Appends, so entries already in the caller's list stay. It runs before rendering, so the list
  // is filled even when rendering then fails.
  auto keep_unreadable = [&](const onenote::Notebook& notebook) {
    if (unreadable) unreadable->insert(unreadable->end(), notebook.unreadable.begin(), notebook.unreadable.end());
  };
  std::string_view name = last_component(input_path);
  auto dot = name.rfind('.');
  // ".." needs its own test because its last dot is at index 1 and would pass as an empty
  // extension. A name like ".one" has no stem and is refused.
  if (name == ".." || dot == std::string_view::npos || dot == 0) return report("Couldn't determine file type");
  std::string extension(name.substr(dot + 1));
  // The import command accepts any letter case; so does the converter.
  std::string kind = lower_ascii(extension);
  std::string output(output_folder);
  if (kind == "one") {
    parser::log_info("Processing section " + std::string(name) + "...");
    auto section = onenote::parse_section_file(input_path);
    if (section.is_error()) return failure_report(section.error());
    SectionContext context;
    std::set<std::string> used;
    std::string folder = TOVRIN_TRY(render_section(section.value(), context, output, used));
    return written ? written(folder + ".html") : std::nullopt;
  }
  if (kind == "onetoc2") {
    parser::log_info("Processing notebook " + std::string(last_component(parent_of(input_path))) + "...");
    auto notebook = onenote::parse_notebook_dir(input_path);
    if (notebook.is_error()) return failure_report(notebook.error());
    keep_unreadable(*notebook);
    std::string_view parent = parent_of(input_path);
    if (parent.empty() && input_path.find_first_of("/\\") == std::string_view::npos) {
      // A bare file name lies in the current folder.
      return render_notebook(notebook.value(), ".", output, written);
    }
    // Reached for a path such as "/x.onetoc2", where a separator exists but nothing stands before
    // it.
    if (parent.empty()) return report("Parent folder has no name");
    std::string_view notebook_name = last_component(parent);
    if (notebook_name.empty() || notebook_name == "." || notebook_name == "..")
      return report("Parent folder has no name");
    return render_notebook(notebook.value(), notebook_name, output, written);
  }
  if (kind == "onepkg") {
    std::string_view stem = name.substr(0, dot);
    if (stem.empty()) return report("Input file has no name");
    parser::log_info("Processing package " + std::string(stem) + "...");
    auto notebook = onenote::parse_onepkg_notebook(input_path);
    if (notebook.is_error()) return failure_report(notebook.error());
    keep_unreadable(*notebook);
    return render_notebook(notebook.value(), stem, output, written);
  }
  return report("Invalid file extension: " + extension);
}

}  // namespace tovrin::html
