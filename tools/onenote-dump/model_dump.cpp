/*
 * Prints a parsed section, notebook or package as an indented tree on stdout. The entry point
 * picks a parser by extension, and the printers then walk down from section groups through
 * sections and pages to outlines. Inside an outline the item, element and content printers call
 * one another, since elements hold child items and table cells hold further elements. No state is
 * shared: each printer receives its depth, indents its own lines and passes a larger depth to what
 * it nests. Printing starts only after the parse has succeeded, so a failed one writes only its
 * error, to stderr.
 */
#include "tools/onenote-dump/model_dump.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "parser/onenote/notebook.h"
#include "parser/onenote/page.h"

namespace tovrin::tools {
namespace {

using namespace tovrin::onenote;

// Two spaces per level. The depth must not be negative, since the cast would turn it into an
// enormous length.
std::string pad(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

// The first tag opens the bracket and later ones add a comma, giving for example " [tags: A (s)
// done, B (t)]". No tags give an empty string, so callers can append the result without a test.
std::string tags_text(const std::vector<NoteTag>& tags) {
  std::string out;
  for (const auto& tag : tags) {
    out += out.empty() ? " [tags:" : ",";
    out += tag.definition ? fmt::format(" {} ({})", tag.definition->label, note_tag_shape_name(tag.definition->shape))
                          : " (no definition)";
    if (tag.status.completed) out += " done";
  }
  return out.empty() ? out : out + "]";
}

std::string list_marker(const List& list) {
  std::string marker;
  for (char32_t c : list.format) {
    // U+FFFD marks the place in the format where the item's number goes, and the dump shows it as
    // "#" instead of working the number out. Other characters below U+0020 are dropped: U+FFFD,
    // U+0000 and "." give "#.".
    if (c == 0xFFFD) marker += "#";
    else if (c >= 0x20) base::append_utf8(marker, c);
  }
  return marker;
}

// Declared ahead because print_items and print_element call each other.
void print_element(const OutlineElement& element, int depth);

// A group indents its items one level further, while an element prints at the depth given. An item
// that is neither prints nothing.
void print_items(const std::vector<OutlineItem>& items, int depth) {
  for (const auto& item : items) {
    if (const auto* group = item.group()) {
      fmt::print("{}group (level {})\n", pad(depth), group->child_level);
      print_items(group->items, depth + 1);
    } else if (const auto* element = item.element()) {
      print_element(*element, depth);
    }
  }
}

// Ink can nest, so the total adds the strokes of each descendant to its own.
std::size_t stroke_count(const Ink& ink) {
  std::size_t n = ink.strokes.size();
  for (const auto& child : ink.children) n += stroke_count(child);
  return n;
}

// A text on one line of the dump: its line breaks written as \n.
std::string one_line(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the first half of a CR LF pair so that the pair yields one mark, not two; a lone CR or
    // LF still gets its own.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' || text[i] == '\n' ? std::string("\\n") : std::string(1, text[i]);
  }
  return out;
}

void print_image(const Image& image, int depth) {
  fmt::print("{}image {}{} ({} bytes){}\n", pad(depth), image.file_name.value_or("(unnamed)"),
             image.extension ? " " + *image.extension : "", image.data ? image.data->length : 0,
             tags_text(image.note_tags));
  // What OneNote read in the picture, so a search of the notebook finds it.
  if (image.recognized_text && !image.recognized_text->empty())
    fmt::print("{}recognised text \"{}\"\n", pad(depth + 1), one_line(*image.recognized_text));
}

void print_file(const EmbeddedFile& file, int depth) {
  fmt::print("{}attachment {} ({} bytes){}\n", pad(depth), file.file_name, file.data.length, tags_text(file.note_tags));
}

// Only text prints the list marker; a table, picture, attachment or ink in a list item appears
// without it.
void print_content(const Content& content, const std::string& marker, int depth) {
  if (const auto* text = std::get_if<RichText>(&content)) {
    std::string math;
    for (const auto& object : text->math_objects) math += fmt::format(" {}", math_object_type_name(object.object_type));
    fmt::print("{}{}\"{}\"{}{}{}\n", pad(depth), marker, text->text, tags_text(text->note_tags),
               math.empty() ? "" : " [math:" + math + "]",
               text->embedded_objects.empty() ? "" : fmt::format(" [{} embedded]", text->embedded_objects.size()));
  } else if (const auto* table = std::get_if<Table>(&content)) {
    fmt::print("{}table {}x{}{}\n", pad(depth), table->row_count, table->column_count, tags_text(table->note_tags));
    // The loops follow the rows and cells actually present, not the row and column counts in the
    // heading, so a mismatch between them shows in the dump and cannot lead to an access out of
    // range. Indices start at 0.
    for (std::size_t r = 0; r < table->rows.size(); ++r)
      for (std::size_t c = 0; c < table->rows[r].cells.size(); ++c) {
        fmt::print("{}cell {},{}\n", pad(depth + 1), r, c);
        for (const auto& element : table->rows[r].cells[c].contents) print_element(element, depth + 2);
      }
  } else if (const auto* image = std::get_if<Image>(&content)) {
    print_image(*image, depth);
  } else if (const auto* file = std::get_if<EmbeddedFile>(&content)) {
    print_file(*file, depth);
  } else if (const auto* ink = std::get_if<Ink>(&content)) {
    fmt::print("{}ink ({} strokes)\n", pad(depth), stroke_count(*ink));
  } else {
    fmt::print("{}(unknown content)\n", pad(depth));
  }
}

void print_element(const OutlineElement& element, int depth) {
  std::string marker;
  // Each list adds a space after its marker, so even a list with an empty format leaves the marker
  // non-empty.
  for (const auto& list : element.list_contents) marker += list_marker(list) + " ";
  // Without this an item that has a marker but no contents would vanish from the dump. With
  // several texts in one element, the loop below repeats the marker before each.
  if (element.contents.empty() && !marker.empty()) fmt::print("{}{}\n", pad(depth), marker);
  for (const auto& content : element.contents) print_content(content, marker, depth);
  print_items(element.children, depth + 1);
}

// A page without a title prints as an empty pair of quotes. Its contents are laid out directly on
// the page, so pictures, attachments and ink can occur here as well as inside an outline, and both
// places share the same helpers.
void print_page(const Page& page, int depth) {
  fmt::print("{}page \"{}\" (level {})\n", pad(depth), page.title_text.value_or(""), page.level);
  fmt::print("{}created {}{}\n", pad(depth + 1), page.created.text(),
             page.updated ? ", updated " + page.updated->text() : "");
  if (page.author) fmt::print("{}author {}\n", pad(depth + 1), *page.author);
  for (const auto& content : page.contents) {
    if (const auto* outline = std::get_if<Outline>(&content)) {
      fmt::print("{}outline\n", pad(depth + 1));
      print_items(outline->items, depth + 2);
    } else if (const auto* image = std::get_if<Image>(&content)) {
      print_image(*image, depth + 1);
    } else if (const auto* file = std::get_if<EmbeddedFile>(&content)) {
      print_file(*file, depth + 1);
    } else if (const auto* ink = std::get_if<Ink>(&content)) {
      fmt::print("{}ink ({} strokes)\n", pad(depth + 1), stroke_count(*ink));
    } else {
      fmt::print("{}(unknown content)\n", pad(depth + 1));
    }
  }
}

void print_warnings(const std::vector<parser::ParseWarning>& warnings, int depth) {
  for (const auto& warning : warnings)
    fmt::print("{}warning: {}{}\n", pad(depth), warning.message,
               warning.page ? fmt::format(" (page \"{}\")", warning.page->title) : "");
}

// Warnings come before the pages. The grouping into page series is not shown: the pages of each
// series print at the same depth, and a subpage can be told only by the level on its own line.
void print_section(const Section& section, int depth) {
  fmt::print("{}section \"{}\"\n", pad(depth), section.display_name);
  print_warnings(section.warnings, depth + 1);
  for (const auto& series : section.page_series)
    for (const auto& page : series.pages) print_page(page, depth + 1);
}

void print_entries(const std::vector<SectionEntry>& entries, int depth) {
  for (const auto& entry : entries) {
    if (const auto* section = entry.section()) print_section(*section, depth);
    else if (const auto* group = entry.group()) {
      fmt::print("{}section group \"{}\"\n", pad(depth), group->display_name);
      print_entries(group->entries, depth + 1);
    }
  }
}

}  // namespace

int dump_model(const std::string& path) {
  // Compares the end of the path, so ".onetoc2" and ".onepkg" do not match here. The test is
  // case-sensitive.
  if (path.ends_with(".one")) {
    auto section = parse_section_file(path);
    if (section.is_error()) {
      fmt::print(stderr, "{}\n", section.error().message());
      return 1;
    }
    print_section(section.value(), 0);
    return 0;
  }
  // Whatever is neither a section nor a package goes to the directory parser, a ".onetoc2" path
  // included.
  auto notebook = path.ends_with(".onepkg") ? parse_onepkg_notebook(path) : parse_notebook_dir(path);
  if (notebook.is_error()) {
    fmt::print(stderr, "{}\n", notebook.error().message());
    return 1;
  }
  fmt::print("notebook\n");
  print_warnings(notebook->warnings, 1);
  print_entries(notebook->entries, 1);
  return 0;
}

}  // namespace tovrin::tools
