// Writes one converted section for the browser check. Its first page carries what a hostile file
// could: an attached page with a script that calls back to a local server, a script link, a web
// link and a printout whose document is no picture. Its second page holds an outline with no stored
// position whose lines carry list numbers and tags. Prints the two page paths.
// Usage: tovrin-test-converted-page FOLDER PORT
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "html/convert.h"
#include "parser/onenote/section.h"

namespace {

using namespace tovrin;
using namespace tovrin::onenote;

// A paragraph whose words link to `address` through a hyperlink field code.
RichText linked_text(const std::string& address, const std::string& words) {
  const std::string code = "\xEF\xB7\x9FHYPERLINK \"" + address + "\"";
  RichText text;
  text.text = code + words;
  text.paragraph_style.font_size = 22;
  ParagraphStyling hidden;
  hidden.hidden = true;
  ParagraphStyling shown;
  shown.hyperlink_protected = true;
  text.run_styles = {hidden, shown};
  // U+FDDF is one UTF-16 unit, the rest of the code is ASCII.
  text.run_boundaries = {static_cast<std::uint32_t>(code.size() - 2)};
  return text;
}

// Paragraphs are 11 pt (22 half-points), as OneNote writes its default text.
OutlineElement element_of(Content content) {
  OutlineElement element;
  element.contents.push_back(std::move(content));
  return element;
}

OutlineElement text_element(std::string words, std::optional<List> list, std::optional<NoteTagShape> tag) {
  RichText text;
  text.text = std::move(words);
  text.paragraph_style.font_size = 22;
  if (tag) {
    NoteTagDefinition definition;
    definition.shape = *tag;
    text.note_tags.push_back(NoteTag{definition, std::nullopt, {}});
  }
  OutlineElement element = element_of(text);
  if (list) element.list_contents.push_back(*list);
  return element;
}

Page markers_page() {
  List numbered;
  numbered.format = {0xFFFD, 0, U'.'};
  List bullet;
  bullet.format = {U'\u2022'};
  Outline outline;
  outline.indents = {0.0f, 0.5f};
  for (const char* step : {"First step", "Second step", "Third step"})
    outline.items.push_back(OutlineItem{text_element(step, numbered, std::nullopt)});
  outline.items.push_back(OutlineItem{text_element("Buy milk", bullet, NoteTagShape::GreenCheckBox)});
  outline.items.push_back(OutlineItem{text_element("Important line", std::nullopt, NoteTagShape::YellowStar)});
  outline.items.push_back(OutlineItem{text_element("Tag without an icon", std::nullopt, NoteTagShape::NoIcon)});
  Page page;
  page.identifier = "{00000000-0000-4000-8000-000000000002}";
  page.title_text = "Lists and tags";
  page.created = parser::DateTime{2024, 1, 2, 0, 0};
  page.contents.push_back(outline);
  return page;
}

parser::FileBlob bytes_of(const std::string& text) {
  return parser::FileBlob{parser::make_memory_source({text.begin(), text.end()}), 0, text.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER PORT\n", argv[0]);
    return 2;
  }
  const std::string port = argv[2];
  // A synchronous request: had the attachment been loaded into the page, the server has seen it
  // before the page finishes loading.
  const std::string script = fmt::format(
      "<!DOCTYPE html><script>var r = new XMLHttpRequest(); r.open('GET', 'http://127.0.0.1:{}/attachment-ran', "
      "false); "
      "r.send();</script>",
      port);

  EmbeddedFile attachment;
  attachment.file_name = "x.html";
  attachment.data = bytes_of(script);
  Image printout;
  printout.data = bytes_of(std::string("PK\x03\x04", 4) + std::string(2000, 'x'));
  printout.file_name = "Minutes.pdf";
  printout.extension = ".xps";
  printout.recognized_text = "Sunday morning meeting";

  Outline outline;
  outline.indents = {0.0f, 0.5f};
  outline.items.push_back(OutlineItem{
      element_of(linked_text("javascript:fetch('http://127.0.0.1:" + port + "/link-ran')", "Script link"))});
  outline.items.push_back(OutlineItem{element_of(linked_text("https://example.org/", "Web link"))});
  outline.items.push_back(OutlineItem{element_of(attachment)});
  outline.items.push_back(OutlineItem{element_of(printout)});

  Page page;
  page.identifier = "{00000000-0000-4000-8000-000000000001}";
  page.title_text = "Hostile page";
  page.created = parser::DateTime{2024, 1, 2, 0, 0};
  page.contents.push_back(outline);
  Section section;
  section.display_name = "Checks";
  section.page_series.push_back(PageSeries{{page, markers_page()}});

  html::SectionContext context;
  std::set<std::string> used;
  auto folder = html::render_section(section, context, argv[1], used);
  if (!folder) {
    std::fprintf(stderr, "%s\n", folder.error().message.c_str());
    return 1;
  }
  std::printf("%s/Hostile page.html\n%s/Lists and tags.html\n", folder->c_str(), folder->c_str());
  return 0;
}
