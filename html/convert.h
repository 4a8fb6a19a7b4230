#pragma once
// The OneNote-to-HTML converter: a section, notebook or package becomes a folder of HTML files
// (section and notebook files with their page files, pictures and attachments beside them).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "html/report.h"
#include "html/section_context.h"
#include "html/templates.h"
#include "parser/onenote/notebook.h"

namespace tovrin::html {

// Told each section file's path as soon as the section is written, in the order they are written,
// so a caller can read a section back while the next one converts; a failure it answers ends the
// conversion with that failure.
using SectionWritten = std::function<Status(const std::string& section_file)>;

// Writes the converted input into `output_folder`. For a notebook or package, the sections that
// could not be read are added to `unreadable` when it is given.
Status convert_to_html(std::string_view input_path, std::string_view output_folder,
                       std::vector<onenote::UnreadableSection>* unreadable = nullptr,
                       const SectionWritten& written = {});

// The section folder beside its section file ("<section folder>.html") in `folder`; `used_names`
// holds the names already taken in that folder (lower-cased). Answers the section folder's path.
Result<std::string> render_section(const onenote::Section& section, SectionContext& context, const std::string& folder,
                                   std::set<std::string>& used_names);
Status render_notebook(const onenote::Notebook& notebook, std::string_view name, const std::string& output_folder,
                       const SectionWritten& written = {});
TabColour section_tab_colour(const parser::Color& colour);

// Section groups deeper than this are refused.
inline constexpr int kMaxGroupDepth = 64;

}  // namespace tovrin::html
