/*
 * Keeps a table, its rows and its cells as separate records joined by object ids, so that each can
 * be parsed from its own object without touching the others.
 */
#pragma once
// Tables, their rows and their cells.
#include <cstdint>
#include <optional>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/one/property_set/note_tag_node.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct TableData {
  std::vector<ExGuid> rows;
  // Read from its own property, so it need not equal rows.size(); walk the list, not the count.
  std::uint32_t row_count = 0;
  std::uint32_t col_count = 0;
  // Without the leading count byte.
  std::vector<std::uint8_t> columns_locked;
  // Holds as many widths as were stored, so check the size before indexing by column.
  std::vector<float> column_widths;
  std::vector<NoteTagStateData> note_tags;
  std::optional<LayoutAlignment> layout_alignment_in_parent;
  std::optional<LayoutAlignment> layout_alignment_self;
  Time last_modified = 0;
  bool borders_visible = true;
};

struct TableRowData {
  std::vector<ExGuid> cells;
  std::optional<Time> last_modified;
};

struct TableCellData {
  std::vector<ExGuid> contents;
  std::vector<float> indents;
  std::optional<Time> last_modified;
  std::optional<float> layout_max_width;
  std::optional<Color> background_color;
};

ErrorOr<TableData> parse_table_node(const Object& object);
ErrorOr<TableRowData> parse_table_row_node(const Object& object);
ErrorOr<TableCellData> parse_table_cell_node(const Object& object);

}  // namespace tovrin::parser
