// The output folder: names of section, page and notebook files, and reading the folder back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "html/convert.h"
#include "html/onenote_html.h"
#include "html/output_names.h"
#include "parser/log.h"

namespace tovrin::html {
namespace {

namespace stdfs = std::filesystem;
using namespace onenote;

// Drives the converter's output side through real temporary folders. Sections and notebooks built
// in memory are rendered to disk and read back with read_converted_output, so a test can pin both
// the file names and what survives the round trip. The reader tests skip the renderer and write
// small HTML files by hand around the shared frame constants, which lets them feed in odd links
// and sources. Each test that touches the disk owns a TempDir, deleted with its contents at the
// end of scope; the one test that also writes beside its folder removes those files itself.
struct TempDir {
  stdfs::path path;
  TempDir() {
    // mkdtemp overwrites the six trailing X characters in the buffer it gets, so the pattern has
    // to be a named, writable string.
    std::string pattern = (stdfs::temp_directory_path() / "tovrin-html-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  // Runs also when an ASSERT leaves the test early, because ASSERT returns from the test function.
  // remove_all deletes a symbolic link itself, not its target.
  ~TempDir() { stdfs::remove_all(path); }
  std::string str() const { return path.string(); }
};

// An ofstream creates no folders, so the parents are made first and a test can write "S/p1.html"
// without preparing S.
void write(const stdfs::path& path, std::string_view text) {
  stdfs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the next one reads it.
  std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so a search in it finds nothing and the expectation
// fails instead of throwing.
std::string read(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// nullopt stands for a page that has no title at all. Every page gets the same identifier, so no
// difference between the expected file names can come from it.
Page titled(std::optional<std::string> title) {
  Page page;
  page.identifier = "{id}";
  page.title_text = std::move(title);
  return page;
}

// The section always has exactly one page series; an empty vector gives a series without pages.
Section section_of(std::string name, std::vector<Page> pages) {
  Section section;
  section.display_name = std::move(name);
  section.page_series.push_back(PageSeries{std::move(pages)});
  return section;
}

// Names are compared without regard to case: "plan" comes after Plan and Plan_1 and becomes
// plan_2. The missing title and the reserved device name CON draw on one counter, giving Untitled
// Page 1 and 2.
TEST(SectionOutput, PageFileNamesAndNavigation) {
  TempDir out;
  SectionContext context;
  std::set<std::string> used;
  std::string long_title(300, 'a');
  auto folder = render_section(
      section_of("S", {titled("Plan"), titled("Plan"), titled("Plan/B"), titled(std::nullopt), titled("plan"),
                       titled("  Notes  "), titled("CON"), titled(long_title), titled(long_title)}),
      context, out.str(), used);
  ASSERT_TRUE(folder);
  // Listed in page order. A base name is cut to 250 characters, and a suffix counts towards that
  // limit: the second title of 300 letters keeps 248 of them, and "_1" fills the other two.
  std::vector<std::string> expected = {"Plan.html",
                                       "Plan_1.html",
                                       "Plan_B.html",
                                       "Untitled Page 1.html",
                                       "plan_2.html",
                                       "Notes.html",
                                       "Untitled Page 2.html",
                                       std::string(250, 'a') + ".html",
                                       std::string(248, 'a') + "_1.html"};
  for (const auto& name : expected) EXPECT_TRUE(stdfs::exists(out.path / "S" / name)) << name;
  std::string nav = read(out.path / "S.html");
  // In the link, the underscore and the dot of Plan_B.html are percent-encoded (%5F, %2E) while
  // the slash after the folder stays. The title attribute keeps the page's own title, here with
  // its slash.
  EXPECT_NE(nav.find("href=\"S/Plan%5FB%2Ehtml\" target=\"content\" class=\"l0\" title=\"Plan/B\""), std::string::npos);
  EXPECT_NE(nav.find("title=\"  Notes  \""), std::string::npos);
  EXPECT_NE(nav.find("title=\"CON\""), std::string::npos);
}

// The colon is dropped, so A:B and the later AB want the same file name. Case is ignored too,
// hence in entry order AB, ab_1 and AB_2. The section inside the group is written under the
// group's own folder, Old.
TEST(SectionOutput, SectionsThatMeetAfterSanitisingStayApart) {
  TempDir out;
  Notebook notebook;
  notebook.entries.push_back(SectionEntry{section_of("A:B", {titled("one")})});
  notebook.entries.push_back(SectionEntry{section_of("ab", {titled("two")})});
  notebook.entries.push_back(SectionEntry{section_of("AB", {titled("three")})});
  notebook.entries.push_back(SectionEntry{section_of("CON", {titled("four")})});
  SectionGroup group{"Old", {SectionEntry{section_of("2019", {titled("five")})}}};
  notebook.entries.push_back(SectionEntry{group});
  // The result holds an error or nothing, so false means success.
  ASSERT_FALSE(render_notebook(notebook, "Work", out.str()));
  for (const char* path :
       {"Work/AB.html", "Work/ab_1.html", "Work/AB_2.html", "Work/Untitled Section.html", "Work/Old/2019.html",
        "Work/AB/one.html", "Work/ab_1/two.html", "Work/Old/2019/five.html", "Work.html"})
    EXPECT_TRUE(stdfs::exists(out.path / path)) << path;
  auto sections = read_converted_output(out.str());
  ASSERT_TRUE(sections);
  std::vector<std::string> names;
  for (const auto& s : *sections) names.push_back(s.name + ":" + s.pages[0].title);
  // The original names come back, not the sanitised ones. The order is that of the file paths by
  // byte value, not of the entries: AB.html, AB_2.html, Old/2019.html, Untitled Section.html,
  // ab_1.html, with capitals before small letters.
  EXPECT_EQ(names, (std::vector<std::string>{"A:B:one", "AB:three", "2019:five", "CON:four", "ab:two"}));
  // A full red of 255 comes back as 204, four fifths of it.
  EXPECT_EQ(section_tab_colour(parser::Color{255, 255, 0, 0}).red, 204);
}

// The pages a section lists but could not read reach the import through its section file, also for
// a section of which no page could be read.
TEST(SectionOutput, LostPagesAreReadBackWithTheSection) {
  TempDir out;
  Notebook notebook;
  Section damaged = section_of("Trips", {titled("Rome")});
  damaged.lost_pages = {2, 5};
  Section empty = section_of("Plans", {});
  // With no page to show, the lost place is all this section has to report, so it must still come
  // back.
  empty.lost_pages = {1};
  notebook.entries.push_back(SectionEntry{damaged});
  notebook.entries.push_back(SectionEntry{empty});
  notebook.entries.push_back(SectionEntry{section_of("Whole", {titled("Home")})});
  ASSERT_FALSE(render_notebook(notebook, "Work", out.str()));
  auto sections = read_converted_output(out.str());
  ASSERT_TRUE(sections);
  std::vector<std::string> read;
  for (const auto& s : *sections) {
    // Builds "name:pages read", then each lost place: "Trips:1 2 5" is one page read, with places
    // 2 and 5 lost.
    std::string line = s.name + ":" + std::to_string(s.pages.size());
    for (std::size_t place : s.lost_pages) line += " " + std::to_string(place);
    read.push_back(line);
  }
  EXPECT_EQ(read, (std::vector<std::string>{"Plans:0 1", "Trips:1 2 5", "Whole:1"}));
}

TEST(ConverterEntry, ExtensionsAndNames) {
  TempDir out;
  struct Case {
    std::string path;
    std::string message;
  };
  // A name such as ".one" counts as a bare file name without an extension, so it gets the same
  // message as "notes". None of these paths needs to exist, because the name is checked before the
  // file is opened.
  const Case cases[] = {
      {"/x/.one", "Couldn't determine file type"},
      {"/x/notes", "Couldn't determine file type"},
      {"/x/notes.txt", "Invalid file extension: txt"},
      {"/x/.onepkg", "Couldn't determine file type"},
  };
  for (const auto& c : cases) {
    auto failed = convert_to_html(c.path, out.str());
    ASSERT_TRUE(failed) << c.path;
    EXPECT_EQ(failed->message, c.message);
  }
  // Letter case of the extension does not matter: the file is opened (and here is missing).
  auto missing = convert_to_html(out.str() + "/Notes.ONE", out.str());
  ASSERT_TRUE(missing);
  // Only the absence of the extension message is checked, not the wording of the failure to open.
  EXPECT_EQ(missing->message.find("Invalid file extension"), std::string::npos);
}

// Each kind of input announces itself at information level before it is read; a path refused
// before that announces nothing.
TEST(ConverterEntry, ProgressLines) {
  TempDir out;
  struct Case {
    std::string path;
    std::vector<std::string> lines;
  };
  // A section is announced with its extension, a package without it, and a table of contents by
  // the name of the folder that holds it.
  const Case cases[] = {
      {out.str() + "/Notes.one", {"Processing section Notes.one..."}},
      {out.str() + "/Work Book/Open Notebook.onetoc2", {"Processing notebook Work Book..."}},
      {out.str() + "/Trip.onepkg", {"Processing package Trip..."}},
      {out.str() + "/notes.txt", {}},
      {out.str() + "/.onepkg", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // The sink captures the local `lines` by reference, so the previous sink must be back before
    // this iteration ends. That is why no ASSERT stands between the two calls. Other levels are
    // filtered out to keep the comparison exact.
    auto previous = parser::set_log_sink([&](parser::LogLevel level, const std::string& line) {
      if (level == parser::LogLevel::Info) lines.push_back(line);
    });
    auto failed = convert_to_html(c.path, out.str());
    parser::set_log_sink(previous);
    EXPECT_TRUE(failed) << c.path;  // none of these files exists
    EXPECT_EQ(lines, c.lines) << c.path;
  }
}

TEST(Reader, TextFunctions) {
  struct Case {
    std::string in, out;
  };
  // A reference that cannot be decoded stays as written: the surrogate D800, an unknown name, a
  // name in capitals, and a number with too many leading zeros. A plus sign before the digits is
  // accepted.
  const Case entities[] = {{"&nbsp;", " "},
                           {"&#x41;&#65;&#+66;", "AAB"},
                           {"&#xD800;", "&#xD800;"},
                           {"&copy;", "&copy;"},
                           {"&LT;", "&LT;"},
                           {"&#0000000000065;", "&#0000000000065;"},
                           {"&amp;\xC3\xA9t\xC3\xA9", "&\xC3\xA9t\xC3\xA9"},
                           {"a &lt;b&gt; &quot;&apos;", "a <b> \"'"}};
  for (const auto& c : entities) EXPECT_EQ(decode_entities(c.in), c.out) << c.in;
  // Broken escapes stay as they are. A decoded byte that is not valid UTF-8, such as FF, becomes
  // U+FFFD.
  EXPECT_EQ(percent_decode("a%20b%2Fc%zz%"), "a b/c%zz%");
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
  // Entities are left alone, so decoding has to come after stripping; the other way round, "&lt;"
  // could turn into the start of a tag.
  EXPECT_EQ(strip_tags("<b>x</b> &lt;"), "x &lt;");
  EXPECT_EQ(attribute_value("<a data-href=\"x\"", "href"), "x");
  // Only double-quoted values are found, which is why the single-quoted link in the test below
  // yields no page.
  EXPECT_EQ(attribute_value("<a href='x'", "href"), std::nullopt);
  EXPECT_EQ(page_body("<html><BODY class=x>in</Body></html>"), "in");
  // Without a closing tag after the opening one, the whole text is returned.
  EXPECT_EQ(page_body("</body>x<body>"), "</body>x<body>");
  // A script that is never closed takes the rest of the text with it.
  EXPECT_EQ(remove_scripts("a<SCRIPT>x</script>b<script>cut"), "ab");
  // The block is removed only at the start, after blanks, and nested divs are counted so that the
  // outer closing tag ends it.
  EXPECT_EQ(remove_title_block("  <div class=\"title\"><div>x</div></div>rest"), "rest");
  EXPECT_EQ(remove_title_block("p<div class=\"title\">x</div>"), "p<div class=\"title\">x</div>");
  EXPECT_EQ(base64_encode({'a', 'b', 'c', 'd'}), "YWJjZA==");
  EXPECT_EQ(mime_type_for("x.PNG", {}), "image/png");
  // With no extension to go by, the leading bytes decide: FF D8 FF opens a JPEG file.
  EXPECT_EQ(mime_type_for("x", {0xFF, 0xD8, 0xFF}), "image/jpeg");
  // Only the exact frames mark section and notebook files.
  EXPECT_EQ(classify_html_file("text with name=\"content\" in it"), HtmlFileKind::PageFile);
  EXPECT_EQ(classify_html_file(std::string(kSectionFrame)), HtmlFileKind::SectionFile);
  // A text holding both frames is a notebook, so that frame takes precedence.
  EXPECT_EQ(classify_html_file(std::string(kNotebookFrame) + std::string(kSectionFrame)), HtmlFileKind::NotebookFile);
}

// The real kSectionFrame makes the reader recognise the file as a section. Title and links go in
// unescaped, so callers pass finished markup.
std::string section_file(std::string_view title, std::string_view links) {
  return "<html><head><title>" + std::string(title) + "</title></head><body><nav><ul>" + std::string(links) +
         "</ul></nav>" + std::string(kSectionFrame) + "</body></html>";
}

TEST(Reader, LevelsTitlesAndSources) {
  TempDir out;
  write(out.path / "S.html", section_file("Tom &amp; Jerry",
                                          "<a href=\"S/p1.html\" class=\"l1\"><b>One</b> &lt;</a>"
                                          "<a href=\"S/p1.html\" class=\"lead l4\">Two</a>"
                                          "<a href=\"S/p1.html\" class=\"l-3\">Three</a>"
                                          "<a href=\"S/p1.html\" class=\"l99999999999\">Four</a>"
                                          "<a href='S/p1.html' class=\"l2\">Skipped</a>"
                                          "<a href=\"\">Empty</a>"
                                          "<a href=\"../outside.html\">Outside</a>"
                                          "<a href=\"S/sp%20ace.html\" class=\"l2\">Five</a>"));
  write(out.path / "S/p1.html",
        "<html><body>\n<div class=\"title\"><div>T</div></div>\n<p>name=\"content\"</p><img src=\"pic.png\">"
        "<img src=\"../../secret.txt\"><img src=\"/etc/hostname\"><img src=\"link.png\"><img src=\"HTTP://x\">"
        "<a class=\"attachment\" href=\"x.html\" download=\"x.html\">x.html</a><a href=\"mailto:a@b\">m</a>"
        "<script>x</script></body></html>");
  write(out.path / "S/sp ace.html", "<body>space</body>");
  // Four bytes, 89 50 4E 47, which encode to "iVBORw==" in the expected page.
  write(out.path / "S/pic.png", "\x89PNG");
  write(out.path / "S/x.html", "<b>");
  // These files really exist beside the test folder, so leaving them out cannot be put down to a
  // missing file.
  write(out.path.parent_path() / "outside.html", "<body>outside</body>");
  write(out.path.parent_path() / "secret.txt", "secret");
  // The link's own path lies inside S; only its resolved target lies outside.
  stdfs::create_symlink(out.path.parent_path() / "secret.txt", out.path / "S/link.png");
  auto sections = read_converted_output(out.str());
  // Removed before the first ASSERT, which could leave the test early; TempDir does not cover
  // these two.
  stdfs::remove(out.path.parent_path() / "outside.html");
  stdfs::remove(out.path.parent_path() / "secret.txt");
  ASSERT_TRUE(sections);
  ASSERT_EQ(sections->size(), 1u);
  const auto& s = (*sections)[0];
  EXPECT_EQ(s.name, "Tom & Jerry");
  std::vector<std::string> titles;
  std::vector<int> levels;
  for (const auto& p : s.pages) {
    titles.push_back(p.title);
    levels.push_back(p.level);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"One <", "Two", "Three", "Four", "Five"}));
  // The level is the class number minus one and not below zero: l4 gives 3, l-3 gives 0, and a
  // number too large for an int gives 0 as well.
  EXPECT_EQ(levels, (std::vector<int>{0, 3, 0, 0, 1}));
  // Only pic.png and the attachment are embedded; the other sources stay as written. The title
  // block and the script are gone, and the attachment gets a generic type despite its .html name.
  EXPECT_EQ(s.pages[0].html,
            "<p>name=\"content\"</p><img src=\"data:image/png;base64,iVBORw==\"><img src=\"../../secret.txt\">"
            "<img src=\"/etc/hostname\"><img src=\"link.png\"><img src=\"HTTP://x\">"
            "<a class=\"attachment\" href=\"data:application/octet-stream;base64,PGI+\" download=\"x.html\">x.html</a>"
            "<a href=\"mailto:a@b\">m</a>");
  EXPECT_EQ(s.pages[4].html, "space");
}

TEST(Reader, NothingReadable) {
  TempDir out;
  // A page that no section file links to is not picked up, so the folder counts as empty.
  write(out.path / "page.html", "<body>x</body>");
  auto none = read_converted_output(out.str());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "No readable pages were found in the converted OneNote file.");
  auto missing = read_converted_output(out.str() + "/absent");
  ASSERT_FALSE(missing);
  // rfind from position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(missing.error().message.rfind("Failed to read converted output: ", 0), 0u);
}

}  // namespace
}  // namespace tovrin::html
