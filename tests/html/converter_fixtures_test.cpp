// Every shared OneNote sample through the converter and back: each converts or fails with a
// message, and the texts listed for it appear in its pages' visible text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "html/convert.h"
#include "html/onenote_html.h"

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
  int converted = 0;
  for (const auto& input : inputs()) {
    std::string pattern = (stdfs::temp_directory_path() / "tovrin-fixture-XXXXXX").string();
    stdfs::path out = ::mkdtemp(pattern.data());
    auto failed = convert_to_html(input.string(), out.string());
    std::string text;
    if (failed) {
      EXPECT_FALSE(failed->message.empty()) << input;
    } else {
      auto sections = read_converted_output(out.string());
      if (sections) {
        ++converted;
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
  EXPECT_GE(converted, 8);
}

}  // namespace
}  // namespace tovrin::html
