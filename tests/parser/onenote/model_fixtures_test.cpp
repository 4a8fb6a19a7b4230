// The document model of the real sample files.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "parser/onenote/notebook.h"

namespace tovrin::onenote {
namespace {

namespace fs = std::filesystem;

fs::path fixtures() { return fs::path(TOVRIN_FIXTURES_DIR) / "onenote"; }

// GTEST_SKIP returns from the function it stands in, so this belongs in the body of a test; in a
// helper it would leave only the helper.
#define REQUIRE_FIXTURES()           \
  if (!fs::is_directory(fixtures())) \
  GTEST_SKIP() << "OneNote fixtures not found at " << fixtures() << "; the shared fixtures folder is absent"

// White space at the start goes, a run becomes one space, and a single space at the end stays: "
// a \n b " gives "a b ". Both the model's text and the expected text pass through here, so the two
// compare alike.
std::string squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0B';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

// Declared ahead because elements and item lists call each other: an element holds child items,
// and an item may be an element or a group.
void collect(const std::vector<OutlineItem>& items, std::string& out);

// Goes depth first, in reading order: the element's own paragraphs and tables, then its children.
// A table cell holds elements again, so tables inside tables are reached too.
void collect(const OutlineElement& element, std::string& out) {
  for (const auto& content : element.contents) {
    if (const auto* text = std::get_if<RichText>(&content)) out += squeeze(text->text) + "\n";
    if (const auto* table = std::get_if<Table>(&content))
      for (const auto& row : table->rows)
        for (const auto& cell : row.cells)
          for (const auto& inner : cell.contents) collect(inner, out);
  }
  collect(element.children, out);
}

void collect(const std::vector<OutlineItem>& items, std::string& out) {
  for (const auto& item : items) {
    if (const auto* element = item.element()) collect(*element, out);
    // A group has no text of its own and only passes its items on.
    if (const auto* group = item.group()) collect(group->items, out);
  }
}

// Titles, paragraphs and table cells, one per line, white space squeezed.
std::string texts_of(const Section& section) {
  std::string out;
  for (const auto& series : section.page_series)
    for (const auto& page : series.pages) {
      // A titled page gives its title twice, here and from the title's outlines below. That does
      // no harm to a search for substrings.
      if (page.title_text) out += squeeze(*page.title_text) + "\n";
      if (page.title)
        for (const auto& outline : page.title->outlines) collect(outline.items, out);
      // Page content other than outlines, such as a picture, adds no line.
      for (const auto& content : page.contents)
        if (const auto* outline = std::get_if<Outline>(&content)) collect(outline->items, out);
    }
  return out;
}

// Texts the extractor found in the bytes of an earlier revision list: the page's current revision
// holds other text in their place, so the model (the page as last saved) has none of them.
const std::set<std::string> kEarlierRevisionTexts = {"awesome information about sports or some crap like that."};

TEST(ModelFixtures, ExpectedTextsAppearInTheModel) {
  REQUIRE_FIXTURES();
  std::ifstream in(fixtures() / "expected-texts.json");
  auto expected = nlohmann::json::parse(in);
  int files = 0;
  for (const auto& [file, texts] : expected.items()) {
    // Keys that start with an underscore are not file names.
    if (file.starts_with("_")) continue;
    ++files;
    auto section = parse_section_file((fixtures() / file).string());
    ASSERT_FALSE(section.is_error()) << file << ": " << section.error().message();
    std::string all = texts_of(section.value());
    for (const auto& text : texts) {
      // The line feed after each paragraph is the only one in the collected text, as squeeze turns
      // the others into spaces. A match therefore lies within one paragraph, title or cell and
      // cannot span two.
      bool found = all.find(squeeze(text.get<std::string>())) != std::string::npos;
      // Checks both ways: a text of an earlier revision has to be absent, and finding it is as
      // much a failure as missing another.
      EXPECT_EQ(found, !kEarlierRevisionTexts.contains(text.get<std::string>())) << file << ": " << text;
    }
  }
  // Without this an empty list of expected texts would pass with nothing checked.
  EXPECT_EQ(files, 4);
}

TEST(ModelFixtures, EverySectionThatOpensGivesItsPages) {
  REQUIRE_FIXTURES();
  struct Case {
    const char* file;
    // Zero marks a file that must fail to open; the next field then holds the start of its error.
    std::size_t pages;
    const char* first_title;  // or the start of the error
  } cases[] = {
      {"interop-AlternativePackaging.one", 1, "Test Suite Sample"},
      {"interop-OneWithoutFileData.one", 1, "The OneNote file without file data"},
      {"tika-testOneNote2016.one", 1, "So good"},
      {"tika-testOneNote3.one", 1, "Section2HeaderTitle "},
      {"tika-testOneNoteEmbeddedWordDoc.one", 1, "Embedded doc sheet"},
      {"tika-testOneNoteFromOffice365.one", 2, "Section1Page1"},
      // Its page spaces also hold the pages' version history, in a context of their own.
      {"tika-testOneNote1.one", 2, "OneNote: one place for all of your notes"},
      {"interop-Encryption.one", 0, "The section is password-protected"},
      {"tika-testOneNote-fuzz1.one", 0, "Failed to resolve: "},
  };
  for (const auto& c : cases) {
    auto section = parse_section_file((fixtures() / c.file).string());
    if (c.pages == 0) {
      ASSERT_TRUE(section.is_error()) << c.file;
      // Compares only the start, because the text after it may name details of the file.
      EXPECT_TRUE(section.error().message().starts_with(c.first_title)) << c.file << ": " << section.error().message();
      // A failed result has no section to look into.
      continue;
    }
    ASSERT_FALSE(section.is_error()) << c.file << ": " << section.error().message();
    std::size_t pages = 0;
    for (const auto& series : section->page_series) pages += series.pages.size();
    EXPECT_EQ(pages, c.pages) << c.file;
    // The title is compared exactly, including the space that ends "Section2HeaderTitle ". A page
    // without a title text holds no value and so does not match.
    EXPECT_EQ(section->page_series.at(0).pages.at(0).title_text, c.first_title) << c.file;
  }
}

// Declared ahead for the same mutual recursion as collect.
void count_kinds(const std::vector<OutlineItem>& items, std::size_t& images, std::size_t& tables);

// Adds to the caller's totals and never resets them, so one pair of counters can run over many
// outlines. A table inside a cell counts as well as the table around it.
void count_kinds(const OutlineElement& element, std::size_t& images, std::size_t& tables) {
  for (const auto& content : element.contents) {
    if (std::holds_alternative<Image>(content)) ++images;
    if (const auto* table = std::get_if<Table>(&content)) {
      ++tables;
      for (const auto& row : table->rows)
        for (const auto& cell : row.cells)
          for (const auto& inner : cell.contents) count_kinds(inner, images, tables);
    }
  }
  count_kinds(element.children, images, tables);
}

void count_kinds(const std::vector<OutlineItem>& items, std::size_t& images, std::size_t& tables) {
  for (const auto& item : items) {
    if (const auto* element = item.element()) count_kinds(*element, images, tables);
    if (const auto* group = item.group()) count_kinds(group->items, images, tables);
  }
}

// The pages of this section were read through version-history objects and failed the whole file.
TEST(ModelFixtures, ASectionWithVersionHistoryOpensWithItsPicturesAndTables) {
  REQUIRE_FIXTURES();
  auto section = parse_section_file((fixtures() / "tika-testOneNote1.one").string());
  ASSERT_FALSE(section.is_error()) << section.error().message();
  // Points into section, which has to outlive the list.
  std::vector<const Page*> pages;
  for (const auto& series : section->page_series)
    for (const auto& page : series.pages) pages.push_back(&page);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1]->title_text, "OneNote Basics");
  std::size_t images = 0, tables = 0;
  for (const Page* page : pages)
    for (const auto& content : page->contents) {
      // A picture can lie directly on the page as well as inside an outline, and count_kinds sees
      // only the latter.
      if (std::holds_alternative<Image>(content)) ++images;
      if (const auto* outline = std::get_if<Outline>(&content)) count_kinds(outline->items, images, tables);
    }
  // Lower bounds: the test asks that the content is reached, not for an exact number.
  EXPECT_GE(images, 8u);
  EXPECT_GE(tables, 3u);
}

TEST(ModelFixtures, AttachmentAndPictureBytesAreRead) {
  REQUIRE_FIXTURES();
  auto section = parse_section_file((fixtures() / "libmson-sample-file-embedded" / "Neuer Abschnitt 1.one").string());
  ASSERT_FALSE(section.is_error()) << section.error().message();
  // std::get throws if the first content is of another kind, and the test then fails here.
  const auto& file = std::get<EmbeddedFile>(section->page_series.at(0).pages.at(0).contents.at(0));
  EXPECT_EQ(file.file_name, "corona.png");
  auto bytes = embedded_file_data(file)->read_to_end();
  ASSERT_EQ(bytes->size(), 41261u);
  // A PNG file starts with the byte 0x89 followed by these three letters, so the check begins at
  // byte 1.
  EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG");
}

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the unique name over the six X characters in place, so it needs a string of
    // its own that can be changed.
    std::string pattern = (fs::temp_directory_path() / "tovrin-model-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  // Runs on an early return from a failed ASSERT too, so the copied notebook does not stay behind.
  ~TempDir() { fs::remove_all(path); }
};

// Takes the entries at the top level that are sections, in the notebook's order, and passes over
// the others.
std::vector<std::string> section_names(const Notebook& notebook) {
  std::vector<std::string> names;
  for (const auto& entry : notebook.entries)
    if (const auto* section = entry.section()) names.push_back(section->display_name);
  return names;
}

TEST(ModelFixtures, NotebookFoldersAndTheirPackages) {
  REQUIRE_FIXTURES();
  // Without the gcab program only the package half of each case is left out; the folder half still
  // runs.
  bool has_gcab = std::system("command -v gcab >/dev/null 2>&1") == 0;
  struct Case {
    const char* folder;
    std::vector<std::string> sections;
    std::vector<std::string> warnings;
  } cases[] = {
      // Lists one section; the folder holds two more.
      {"libmson-sample-text",
       {"Neuer Abschnitt 1", "Section 1", "Section 2"},
       {"Section Section 1.one is not listed in the notebook's table of contents",
        "Section Section 2.one is not listed in the notebook's table of contents"}},
      {"libmson-sample-file-embedded", {"Neuer Abschnitt 1"}, {}},
      {"libmson-sample-single-text", {"Section 1"}, {}},
      // Both listed sections are absent, each named in a warning; the section the folder holds is
      // not listed.
      {"notebook-testing",
       {"testing section2"},
       {"Section testing Section.one is listed in the notebook's table of contents but is not in its folder",
        "Section New Section 1.one is listed in the notebook's table of contents but is not in its folder",
        "Section testing section2.one is not listed in the notebook's table of contents"}},
  };
  for (const auto& c : cases) {
    // The folder must hold one .onetoc2 file: with two, the last in the directory's unspecified
    // order would win.
    fs::path toc;
    for (const auto& entry : fs::directory_iterator(fixtures() / c.folder))
      if (entry.path().extension() == ".onetoc2") toc = entry.path();
    auto notebook = parse_notebook_dir(toc.string());
    ASSERT_FALSE(notebook.is_error()) << c.folder << ": " << notebook.error().message();
    // Compares the order of the sections as well as their names.
    EXPECT_EQ(section_names(notebook.value()), c.sections) << c.folder;
    std::vector<std::string> warnings;
    for (const auto& warning : notebook->warnings) warnings.push_back(warning.message);
    EXPECT_EQ(warnings, c.warnings) << c.folder;
    // Has to stay below the folder checks, since it ends the round for this case.
    if (!has_gcab) continue;
    TempDir dir;
    // Works on a copy, so that the archive is not written among the fixtures.
    fs::copy(fixtures() / c.folder, dir.path / "Notebook", fs::copy_options::recursive);
    // Changing directory first gives the packed files relative names under Notebook/. The shell
    // expands the star, so the command needs a shell and the quotes cover only the path.
    std::string command = "cd '" + dir.path.string() + "' && gcab -c -z notebook.onepkg Notebook/* >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto packaged = parse_onepkg_notebook((dir.path / "notebook.onepkg").string());
    ASSERT_FALSE(packaged.is_error()) << c.folder << ": " << packaged.error().message();
    // The packaged notebook has to list the same sections in the same order; its warnings are not
    // compared.
    EXPECT_EQ(section_names(packaged.value()), c.sections) << c.folder << " (package)";
  }
}

}  // namespace
}  // namespace tovrin::onenote
