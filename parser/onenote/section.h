#pragma once
// A section: its name, colour, page series with their pages, and the problems met reading it.
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onenote/page.h"
#include "parser/onenote/parse_context.h"
#include "parser/onestore/one_store.h"

namespace tovrin::onenote {

struct PageSeries {
  std::vector<Page> pages;
};

struct Section {
  std::string display_name;
  std::vector<PageSeries> page_series;
  std::vector<parser::ParseWarning> warnings;
  std::optional<parser::Color> color;
  // The places (from 1) among its pages of the pages it lists but whose objects cannot be found;
  // each has a warning too.
  std::vector<std::size_t> lost_pages;
};

// Reads and builds the section file at `path` on disk.
parser::ErrorOr<Section> parse_section_file(std::string_view path);
// Builds a section from a store known to be one; `file_name` names it when its metadata does not.
parser::ErrorOr<Section> build_section(const parser::OneStore& store, std::string_view file_name);
// The series, or none when its object cannot be found (counted as a lost page of the section).
parser::ErrorOr<std::optional<PageSeries>> parse_page_series(const parser::ExGuid& id, const parser::OneStore& store,
                                                             ParseContext& context);

}  // namespace tovrin::onenote
