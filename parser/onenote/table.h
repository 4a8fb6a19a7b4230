#pragma once
// Tables: rows of cells, each cell holding outline elements of its own (so tables nest).
#include <cstdint>
#include <optional>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/onenote/note_tag.h"

namespace tovrin::onenote {

struct OutlineElement;

struct TableCell {
  std::vector<OutlineElement> contents;
  // The indent distance per child level of the cell's elements.
  std::vector<float> indents;
  std::optional<float> max_width;
  std::optional<parser::Color> background_color;
};

struct TableRow {
  std::vector<TableCell> cells;
};

struct Table {
  std::vector<TableRow> rows;
  // Bit i (least significant first) marks column i as locked.
  std::vector<std::uint8_t> locked_columns;
  std::vector<float> column_widths;
  std::vector<NoteTag> note_tags;
  std::optional<parser::LayoutAlignment> alignment_in_parent;
  std::optional<parser::LayoutAlignment> alignment_self;
  // As stored; not checked against the rows and cells.
  std::uint32_t row_count = 0;
  std::uint32_t column_count = 0;
  bool borders_visible = true;
};

}  // namespace tovrin::onenote

// Cells hold outline elements: bring the complete type along with the table.
#include "parser/onenote/outline.h"
