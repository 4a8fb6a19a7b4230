// Tables: rows of cells whose contents are outline elements, so tables nest through their cells.
#include "parser/one/property_set/table_node.h"
#include "parser/onenote/builders.h"

namespace tovrin::onenote {

// Resolves the table object, then builds the rows in the order its node lists them. A missing
// object or a failing part anywhere below ends the whole build with that error; no half-filled
// table comes back.
ErrorOr<Table> build_table(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("table object is missing");
  auto node = TOVRIN_TRY(parser::parse_table_node(*object));
  Table table;
  for (const ExGuid& row : node.rows) table.rows.push_back(TOVRIN_TRY(build_table_row(row, space, context)));
  table.note_tags = TOVRIN_TRY(build_note_tags(node.note_tags, space));
  table.locked_columns = std::move(node.columns_locked);
  table.column_widths = std::move(node.column_widths);
  table.alignment_in_parent = node.layout_alignment_in_parent;
  table.alignment_self = node.layout_alignment_self;
  // A node that states 3 rows but lists 2 gives a row_count of 3 beside two rows.
  table.row_count = node.row_count;
  table.column_count = node.col_count;
  table.borders_visible = node.borders_visible;
  return table;
}

// A row whose node lists no cells comes back empty, not as an error.
ErrorOr<TableRow> build_table_row(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("row object is missing");
  auto node = TOVRIN_TRY(parser::parse_table_row_node(*object));
  TableRow row;
  for (const ExGuid& cell : node.cells) row.cells.push_back(TOVRIN_TRY(build_table_cell(cell, space, context)));
  return row;
}

ErrorOr<TableCell> build_table_cell(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  // Counted before the lookup, so a missing cell counts too, and an error from the count stops the
  // cell before its contents are built. Tables nested in those contents come back here with the
  // same context.
  TOVRIN_TRY(count_item(context));
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("cell object is missing");
  auto node = TOVRIN_TRY(parser::parse_table_cell_node(*object));
  TableCell cell;
  for (const ExGuid& element : node.contents)
    cell.contents.push_back(TOVRIN_TRY(build_outline_element(element, space, context)));
  cell.indents = std::move(node.indents);
  cell.max_width = node.layout_max_width;
  cell.background_color = node.background_color;
  return cell;
}

}  // namespace tovrin::onenote
