/*
 * Reads the three levels of a table as flat data, where each level names the next by object id.
 * Rows, cells and cell contents all sit in the same child property, so the kind check is what
 * tells the levels apart. The ids are not followed here; the caller looks them up and passes each
 * object to the next parser. A level without its child property is an error.
 */
#include "parser/one/property_set/table_node.h"

#include <bit>

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {

ErrorOr<TableData> parse_table_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::TableNode));
  TableData data;
  data.last_modified = TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "table has no last modified time"));
  data.rows = TOVRIN_TRY(required(get_object_refs(P::ElementChildNodes, object), "table has no rows"));
  data.row_count = TOVRIN_TRY(required(get_u32(object, P::RowCount), "table has no row count"));
  data.col_count = TOVRIN_TRY(required(get_u32(object, P::ColumnCount), "table has no col count"));
  // Both byte properties open with a count byte that is not part of the value.
  auto locked = TOVRIN_TRY(get_bytes(P::TableColumnsLocked, object));
  // The bytes 02 01 00 leave 01 00. An empty value is skipped because begin() + 1 would then step
  // past the end.
  if (locked && !locked->empty()) data.columns_locked.assign(locked->begin() + 1, locked->end());
  auto widths = TOVRIN_TRY(get_bytes(P::TableColumnWidths, object));
  // Each 32-bit word holds the bits of a float: 0x42C80000 gives 100.0, where a numeric conversion
  // would give more than a billion.
  if (widths)
    for (std::uint32_t bits : skip_count_byte_u32_list(*widths))
      data.column_widths.push_back(std::bit_cast<float>(bits));
  // Borders count as visible unless the property says otherwise.
  data.borders_visible = TOVRIN_TRY(get_bool(object, P::TableBordersVisible)).value_or(true);
  data.layout_alignment_in_parent = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentInParent, object));
  data.layout_alignment_self = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentSelf, object));
  data.note_tags = TOVRIN_TRY(get_note_tag_states_or_empty(object));
  return data;
}

ErrorOr<TableRowData> parse_table_row_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::TableRowNode));
  TableRowData data;
  // Optional for rows and cells, although the table itself must have it.
  data.last_modified = TOVRIN_TRY(get_time(object, P::LastModifiedTime));
  data.cells = TOVRIN_TRY(required(get_object_refs(P::ElementChildNodes, object), "table row has no cells"));
  return data;
}

ErrorOr<TableCellData> parse_table_cell_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::TableCellNode));
  TableCellData data;
  data.last_modified = TOVRIN_TRY(get_time(object, P::LastModifiedTime));
  data.contents = TOVRIN_TRY(required(get_object_refs(P::ElementChildNodes, object), "table cell has no contents"));
  data.layout_max_width = TOVRIN_TRY(get_float(object, P::LayoutMaxWidth));
  data.indents =
      TOVRIN_TRY(required(get_outline_indent_distances(object), "table cell has no outline indent distance"));
  data.background_color = TOVRIN_TRY(get_color(object, P::CellBackgroundColor));
  return data;
}

}  // namespace tovrin::parser
