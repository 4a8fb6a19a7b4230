// Every shared OneNote sample through the converter and back: each converts or fails with a
// message, and the texts listed for it appear in its pages' visible text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "html/convert.h"
#include "html/onenote_html.h"
#include "html/page/page.h"
#include "parser/log.h"

namespace tovrin::html {
namespace {

namespace stdfs = std::filesystem;

const stdfs::path kFixtures = stdfs::path(TOVRIN_FIXTURES_DIR) / "onenote";
// Text of an earlier revision of its page: the page as last saved, which is what converts, holds
// other text in its place.
const std::string kEarlierRevisionText = "awesome information about sports or some crap like that.";

std::string visible_text(const std::string& html) {
  std::string text = decode_entities(strip_tags(html));
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  // U+00A0 counts as a blank too.
  std::string spaced;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\xC2\xA0") == 0) {
      if (spaced.empty() || spaced.back() != ' ') spaced += ' ';
      ++i;
    } else if (out[i] != ' ' || spaced.empty() || spaced.back() != ' ') {
      spaced += out[i];
    }
  }
  return spaced;
}

// Every tag of `html` named `name` (lower case), as written.
std::vector<std::string> tags_named(const std::string& html, std::string_view name) {
  std::vector<std::string> tags;
  const std::string open = "<" + std::string(name);
  for (auto at = find_ignore_ascii_case(html, open); at; at = find_ignore_ascii_case(html, open, *at + 1)) {
    std::size_t after = *at + open.size();
    if (after < html.size() && std::isalnum(static_cast<unsigned char>(html[after]))) continue;
    tags.push_back(html.substr(*at, html.find('>', *at) - *at));
  }
  return tags;
}

// What no converted page may hold: content the browser would load from the file (embed, object,
// iframe), a picture whose bytes are no picture, a link other than a saved attachment or an http,
// https, mailto or onenote address.
void expect_safe_page(const stdfs::path& page, const std::string& html) {
  for (const char* loaded : {"embed", "object", "iframe"})
    EXPECT_TRUE(tags_named(html, loaded).empty()) << page << " holds <" << loaded << ">";
  for (const auto& img : tags_named(html, "img")) {
    auto src = attribute_value(img, "src");
    ASSERT_TRUE(src) << page << ": " << img;
    std::ifstream in(page.parent_path() / percent_decode(decode_entities(*src)), std::ios::binary);
    std::vector<std::uint8_t> head(64);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    EXPECT_TRUE(is_picture_data(head)) << page << ": " << img;
  }
  for (const auto& a : tags_named(html, "a")) {
    auto href = attribute_value(a, "href");
    if (!href) continue;
    std::string address = decode_entities(*href);
    bool saved_file = a.find(" download") != std::string::npos && stdfs::exists(page.parent_path() / address);
    EXPECT_TRUE(saved_file || is_followable_link(address)) << page << ": " << a;
  }
}

std::vector<stdfs::path> inputs() {
  std::vector<stdfs::path> out;
  for (const auto& entry : stdfs::recursive_directory_iterator(kFixtures)) {
    auto ext = entry.path().extension();
    if (ext == ".one" || ext == ".onetoc2") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ConverterFixtures, EverySampleConvertsOrFailsWithAMessage) {
  if (!stdfs::exists(kFixtures)) GTEST_SKIP() << "fixtures folder absent: " << kFixtures;
  nlohmann::json expected = nlohmann::json::parse(std::ifstream(kFixtures / "expected-texts.json"));
  std::set<std::string> converted;
  for (const auto& input : inputs()) {
    std::string pattern = (stdfs::temp_directory_path() / "tovrin-fixture-XXXXXX").string();
    stdfs::path out = ::mkdtemp(pattern.data());
    auto failed = convert_to_html(input.string(), out.string());
    std::string text;
    if (failed) {
      EXPECT_FALSE(failed->message.empty()) << input;
    } else {
      for (const auto& file : stdfs::recursive_directory_iterator(out)) {
        if (file.path().extension() != ".html") continue;
        std::ifstream in(file.path());
        std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (classify_html_file(html) == HtmlFileKind::PageFile) expect_safe_page(file.path(), html);
      }
      auto sections = read_converted_output(out.string());
      if (sections) {
        converted.insert(input.filename().string());
        for (const auto& section : *sections) {
          EXPECT_FALSE(section.pages.empty());
          for (const auto& page : section.pages) text += visible_text(page.html) + " " + page.title + " ";
        }
      } else {
        EXPECT_EQ(sections.error().message, "No readable pages were found in the converted OneNote file.") << input;
      }
    }
    stdfs::remove_all(out);
    std::string name = input.filename().string();
    if (!expected.contains(name)) continue;
    for (const auto& want : expected[name]) {
      if (want == kEarlierRevisionText) continue;
      EXPECT_NE(text.find(want.get<std::string>()), std::string::npos) << name << ": " << want;
    }
  }
  // Every other sample opens: these are a password-protected section and a fuzz mutant. (The tables
  // of contents at the top of the folder list sections that are not there, and read the sections
  // beside them.)
  const std::set<std::string> unreadable = {"interop-Encryption.one", "tika-testOneNote-fuzz1.one"};
  for (const auto& input : inputs()) {
    std::string name = input.filename().string();
    EXPECT_EQ(converted.contains(name), !unreadable.contains(name)) << name;
  }
}

// The notebook's table of contents lists one section; the two its folder holds besides come after
// it, each with a warning in the log.
TEST(ConverterFixtures, ANotebookConvertsWithTheSectionsItsFolderHolds) {
  if (!stdfs::exists(kFixtures)) GTEST_SKIP() << "fixtures folder absent: " << kFixtures;
  std::vector<std::string> warnings;
  auto previous = parser::set_log_sink([&](parser::LogLevel level, const std::string& message) {
    if (level == parser::LogLevel::Warning) warnings.push_back(message);
  });
  std::string pattern = (stdfs::temp_directory_path() / "tovrin-fixture-XXXXXX").string();
  stdfs::path out = ::mkdtemp(pattern.data());
  auto failed = convert_to_html((kFixtures / "libmson-sample-text" /
                                 "Notizbuch \xC3\xB6"
                                 "ffnen.onetoc2")
                                    .string(),
                                out.string());
  parser::set_log_sink(previous);
  ASSERT_FALSE(failed) << failed->message;
  auto sections = read_converted_output(out.string());
  stdfs::remove_all(out);
  ASSERT_TRUE(sections) << sections.error().message;
  std::vector<std::string> names;
  std::size_t pages = 0;
  for (const auto& section : *sections) {
    names.push_back(section.name);
    pages += section.pages.size();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Neuer Abschnitt 1", "Section 1", "Section 2"}));
  EXPECT_EQ(pages, 6u);
  for (const char* section : {"Section 1.one", "Section 2.one"})
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "Section " + std::string(section) + " is not listed in the notebook's table of contents"),
              warnings.end())
        << section;
}

}  // namespace
}  // namespace tovrin::html
