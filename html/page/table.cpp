/*
 * Writes a table as HTML, row by row, with each cell's elements rendered through
 * render_outline_element and the finished markup passed to wrap_with_note_tags. The column count
 * of the table, not the length of a row, decides how many cells are drawn.
 */
#include "html/page/page.h"

#include <fmt/format.h>

namespace tovrin::html {

Result<std::string> render_table(PageContext& context, const onenote::Table& table) {
  StyleMap table_style{{"border-collapse", "collapse"}};
  if (table.borders_visible) table_style["border"] = "1pt solid #A3A3A3";
  StyleMap attributes{{"style", style_declarations(table_style)}, {"cellspacing", "0"}, {"cellpadding", "0"}};
  if (table.borders_visible) attributes["border"] = "1";
  std::string out = "<table " + style_attributes(attributes) + ">";
  const std::size_t columns = table.column_count;
  auto locked = bit_flags(table.locked_columns, columns);
  std::vector<float> widths = table.column_widths;
  // Missing widths are filled with 0 so that the lookup by column below stays in range.
  if (widths.size() < columns) widths.resize(columns, 0.0f);
  for (const auto& row : table.rows) {
    out += "<tr>";
    for (std::size_t i = 0; i < columns; ++i) {
      // A row with fewer cells than columns keeps its shape: the missing cells are drawn empty.
      const onenote::TableCell* cell = i < row.cells.size() ? &row.cells[i] : nullptr;
      StyleMap style{{"padding", "2pt"}, {"vertical-align", "top"}, {"min-width", px_length(1)}};
      // Only locked columns get a fixed width; the others have just the 48px minimum.
      if (locked[i]) style["width"] = px_length(widths[i]);
      if (cell && cell->background_color)
        style["background"] = fmt::format("rgb({}, {}, {})", cell->background_color->r, cell->background_color->g,
                                          cell->background_color->b);
      out += "<td style=\"" + html_escape(style_declarations(style)) + "\">";
      if (cell) {
        bool any_list = false;
        for (const auto& element : cell->contents)
          any_list = any_list || !element.list_contents.empty() || has_note_tagged_text(element);
        // One list item moves the whole cell to level 2, so its plain paragraphs get the same
        // margin, the sum of indents 1 and 2.
        std::uint8_t level = any_list ? 2 : 1;
        ListGroup group;
        for (const auto& element : cell->contents) {
          out += enter_list_group(context, group, element);
          out += TOVRIN_TRY(render_outline_element(context, element, 0, level, cell->indents));
        }
        // Closes a list still open after the last element, which would otherwise run past the end
        // of the cell.
        out += close_list_group(group);
      }
      out += "</td>";
    }
    out += "</tr>";
  }
  out += "</table>";
  return wrap_with_note_tags(context, table.note_tags, std::move(out));
}

}  // namespace tovrin::html
