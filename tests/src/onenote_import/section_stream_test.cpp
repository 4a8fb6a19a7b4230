// The import converts section by section, each read back as soon as it is written: the answer is
// the one a read of the whole output folder gives, in the same order, and a caller that stops
// taking sections stops the conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "html/convert.h"
#include "html/onenote_html.h"
#include "onenote_import/onenote_import.h"
#include "parser/support/cab_writer.h"

namespace tovrin::onenote_import {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(TOVRIN_FIXTURES_DIR) / "onenote";

struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "tovrin-stream-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(root); }
};

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The answer as it was made before: the whole folder converted, then read back.
std::string whole_folder_answer(const fs::path& input, const Scratch& scratch) {
  const fs::path out = scratch.root / "whole";
  fs::create_directories(out);
  std::vector<onenote::UnreadableSection> unreadable;
  if (auto failed = html::convert_to_html(input.string(), out.string(), &unreadable))
    return "Failed to convert OneNote file: " + failed->message;
  auto sections = html::read_converted_output(out.string());
  Sections all = sections ? std::move(sections.value()) : Sections{};
  for (const auto& lost : unreadable) all.push_back({lost.name, {}, "?", {}, {}});
  return sections_json(std::move(all)).dump();
}

std::string streamed_answer(const fs::path& input) {
  auto sections = convert_file(input.string());
  if (!sections) return sections.error();
  for (auto& section : *sections)
    if (section.unreadable) section.unreadable = "?";
  return sections_json(std::move(*sections)).dump();
}

// A package of twelve copies of the picture sample's section, "Section 1" to "Section 12".
fs::path numbered_package(const Scratch& scratch, std::size_t copies) {
  const fs::path sample = kFixtures / "libmson-sample-picture";
  std::vector<parser::packaged_test::CabEntry> entries{
      {"Open Notebook.onetoc2", read_file(sample / "Notizbuch öffnen.onetoc2")}};
  const auto section = read_file(sample / "Section 1.one");
  for (std::size_t i = 1; i <= copies; ++i) entries.push_back({"Section " + std::to_string(i) + ".one", section});
  const fs::path package = scratch.root / "Numbered.onepkg";
  const auto cabinet = parser::packaged_test::write_cabinet(entries);
  std::ofstream(package, std::ios::binary)
      .write(reinterpret_cast<const char*>(cabinet.data()), static_cast<std::streamsize>(cabinet.size()));
  return package;
}

// The pages a section could not read are named in the answer by their places; a whole section has none.
TEST(SectionStream, AnAnswerNamesTheLostPagesOfASection) {
  html::ConvertedSection damaged{"Trips", {{"Rome", "<p>Rome</p>", 0}}, std::nullopt, {}, {2, 5}};
  html::ConvertedSection whole{"Home", {{"Garden", "<p>Garden</p>", 0}}, std::nullopt, {}, {}};
  const json answer = sections_json({damaged, whole});
  EXPECT_EQ(answer[0]["lostPages"], json::array({2, 5}));
  EXPECT_FALSE(answer[1].contains("lostPages"));
}

TEST(SectionStream, AnswersAsAReadOfTheWholeFolderDid) {
  if (!fs::exists(kFixtures)) GTEST_SKIP() << "fixtures folder absent: " << kFixtures;
  Scratch scratch;
  std::vector<fs::path> inputs{numbered_package(scratch, 12)};
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures)) {
    const auto extension = entry.path().extension();
    if (extension == ".one" || extension == ".onetoc2") inputs.push_back(entry.path());
  }
  int answered = 0;
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.string());
    Scratch whole;
    const std::string expected = whole_folder_answer(input, whole);
    EXPECT_EQ(streamed_answer(input), expected);
    answered += expected.starts_with("[");
  }
  EXPECT_GE(answered, 10);
}

TEST(SectionStream, GivesSectionsWhileTheRestConvertAndStopsWhenNobodyTakesThem) {
  if (!fs::exists(kFixtures)) GTEST_SKIP() << "fixtures folder absent: " << kFixtures;
  Scratch scratch;
  const fs::path package = numbered_package(scratch, 12);
  std::vector<html::ConvertedSection> given_sections;
  auto order = convert_file(package.string(), [&](html::ConvertedSection section) {
    given_sections.push_back(std::move(section));
    return true;
  });
  ASSERT_TRUE(order.has_value()) << order.error();
  // The twelve sections, then the one the notebook's table names but the package lacks.
  ASSERT_EQ(given_sections.size(), 13u);
  EXPECT_EQ(order->size(), 13u);
  EXPECT_EQ(given_sections[order->back()].unreadable, "missing");
  EXPECT_EQ(given_sections[(*order)[1]].name, "Section 10");

  int given = 0;
  auto stopped = convert_file(package.string(), [&](html::ConvertedSection) { return ++given < 3; });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(given, 3);
  EXPECT_EQ(stopped.error(), "Failed to convert OneNote file: The import was stopped.");
}

// A section's files leave the temporary folder once it is read back, while the rest convert: a
// large package does not pile its whole output up there before the answer, and nothing is left.
TEST(SectionStream, ReadSectionsLeaveTheTemporaryFolderAsTheRestConvert) {
  if (!fs::exists(kFixtures)) GTEST_SKIP() << "fixtures folder absent: " << kFixtures;
  Scratch scratch;
  const fs::path package = numbered_package(scratch, 12);
  const fs::path tmp = scratch.root / "tmp";
  fs::create_directories(tmp);
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before ? before : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  // Each section's pages and pictures lie in a folder named after it. The last one handed over is
  // being removed meanwhile, so a walk that meets a folder gone under it is made again.
  const auto section_folders = [&] {
    for (;;) {
      std::error_code error;
      std::size_t count = 0;
      for (fs::recursive_directory_iterator it(tmp, error), end; !error && it != end; it.increment(error))
        count += it->is_directory(error) && it->path().filename().string().starts_with("Section ");
      if (!error) return count;
    }
  };
  std::vector<std::size_t> seen;
  auto order = convert_file(package.string(), [&](html::ConvertedSection section) {
    if (!section.unreadable) seen.push_back(section_folders());
    return true;
  });
  if (before) ::setenv("TMPDIR", kept.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_TRUE(order.has_value()) << order.error();
  ASSERT_EQ(seen.size(), 12u);
  // At most the one being handed over, whose removal may still be under way.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_LE(seen[i], 1u) << "section " << i + 1;
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
}  // namespace tovrin::onenote_import
