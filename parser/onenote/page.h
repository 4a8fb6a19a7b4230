#pragma once
// A page: its title, contents, recognised handwriting, times and level.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property/time.h"
#include "parser/onenote/ink.h"
#include "parser/onenote/outline.h"

namespace tovrin::onenote {

struct Title {
  std::vector<Outline> outlines;
  std::optional<parser::LayoutAlignment> alignment_in_parent;
  std::optional<parser::LayoutAlignment> alignment_self;
  float offset_horizontal = 0;
  float offset_vertical = 0;
};

struct Page {
  // The page GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  std::string identifier;
  std::vector<PageContent> contents;
  std::optional<Title> title;
  std::optional<std::string> title_text;
  std::optional<std::string> author;
  // One inner list per recognised block of handwriting.
  std::optional<std::vector<std::vector<RecognizedWord>>> recognized_text;
  std::optional<float> height;
  parser::DateTime created;
  std::optional<parser::DateTime> updated;
  std::uint32_t level = 0;
};

}  // namespace tovrin::onenote
