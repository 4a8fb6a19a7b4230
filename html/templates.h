#pragma once
// The three output files' markup: page, section and notebook.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "html/page/style.h"

namespace tovrin::html {

struct NavEntry {
  std::string title;
  // The page file relative to the section file's folder, "/"-separated.
  std::string href;
  std::int32_t level = 0;
};

struct TabColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  float alpha = 1;
};

struct TocEntry {
  bool is_group = false;
  std::string name;
  std::string href;  // sections only: the section folder relative to the output folder
  std::optional<TabColour> colour;
  std::uint32_t level = 0;
};

// The frames by which the reader tells the files apart, exactly as written.
inline constexpr std::string_view kSectionFrame =
    "<iframe src=\"\" frameborder=\"0\" name=\"content\" class=\"content\"></iframe>";
inline constexpr std::string_view kNotebookFrame =
    "<iframe frameborder=\"0\" name=\"section\" class=\"content\"></iframe>";

// & < > " ' as numeric references.
std::string markup_escape(std::string_view text);
// Every byte but ASCII letters, digits and "/" percent-encoded.
std::string link_encode(std::string_view text);

std::string render_page_template(const std::string& page_id, const std::string& title, std::int64_t created,
                                 std::int64_t updated, const std::string& body,
                                 const std::map<std::string, StyleMap>& css_rules);
// `lost_pages`: the places (from 1) of pages the section lists but that could not be read, kept in
// the file for the import to name them.
std::string render_section_template(const std::string& name, const std::vector<NavEntry>& entries,
                                    const std::vector<std::size_t>& lost_pages = {});
// The name of the section file's meta element that holds them, separated by spaces.
inline constexpr std::string_view kLostPagesMeta = "X-Lost-Pages";
std::string render_notebook_template(const std::string& name, const std::vector<TocEntry>& entries);

}  // namespace tovrin::html
