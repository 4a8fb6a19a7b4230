#pragma once
// A section: its name, colour, page series with their pages, and the problems met reading it.
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onenote/page.h"

namespace tovrin::onenote {

struct PageSeries {
  std::vector<Page> pages;
};

struct Section {
  std::string display_name;
  std::vector<PageSeries> page_series;
  std::vector<parser::ParseWarning> warnings;
  std::optional<parser::Color> color;
};

}  // namespace tovrin::onenote
