/*
 * Checks the built-in manifest of dictionary languages and the choice of the folder that their
 * files are read from. The manifest tests look at the embedded text and the data parsed from it,
 * then give parse_manifest small JSON texts of their own to show what it refuses and what it
 * skips. The folder tests follow the order of choice: a recorded folder first, then one found from
 * the program's own place, then the build-time folder. The last step needs TOVRIN_BINARY_DIR to be
 * defined by the build.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "spellcheck/dictionaries_folder.h"
#include "spellcheck/manifest.h"

namespace tovrin::spellcheck {
namespace {

// Comparing whole vectors fixes the order as well as the members, so adding a language means
// putting it in its sorted place here.
TEST(Manifest, ListsTheTwentyFourLanguagesSortedBytewise) {
  const std::vector<std::string> expected = {"ar", "cs",    "da",    "de", "el", "en-GB", "en-US", "es",
                                             "fr", "he",    "hu",    "id", "it", "ko",    "nl",    "no",
                                             "pl", "pt-BR", "pt-PT", "ro", "ru", "sv",    "uk",    "vi"};
  EXPECT_EQ(available_languages(), expected);
}

TEST(Manifest, EmbeddedTextKeepsItsFormAndDescribesEveryFile) {
  const auto text = embedded_manifest_text();
  EXPECT_TRUE(text.starts_with("{\r\n  \"source\": \"LibreOffice/dictionaries\",\r\n  \"commit\": \""));
  // Visits each line feed in turn, starting the next search one byte after the last hit, so a
  // single bare LF anywhere in the text fails the test.
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    ASSERT_EQ(text[i - 1], '\r') << "line ends are CR LF, at byte " << i;
  }
  const auto& manifest = dictionary_manifest();
  // The paths checked below have no leading slash, so the base must bring the one between them.
  EXPECT_TRUE(manifest.base_url.ends_with("/"));
  // regex_match has to cover the whole string, so a digest that is longer, shorter or in capitals
  // fails.
  const std::regex sha("[0-9a-f]{64}");
  for (const auto& [code, entry] : manifest.languages) {
    for (const auto* file : {&entry.aff, &entry.dic}) {
      EXPECT_TRUE(std::regex_match(file->sha256, sha)) << code;
      EXPECT_GT(file->bytes, 0u) << code;
    }
  }
  // Source paths follow no common pattern and differ from the local names, which are built from
  // the code, as in `pt-BR.dic`.
  EXPECT_EQ(manifest.languages.at("de").aff.path, "de/de_DE_frami.aff");
  EXPECT_EQ(manifest.languages.at("sv").dic.path, "sv_SE/dictionaries/sv_SE.dic");
}

TEST(Manifest, CodesAreCaseSensitive) {
  for (const char* code : {"en-us", "EN-US", "En-US", "AR", "xx", ""}) EXPECT_FALSE(is_manifest_language(code)) << code;
  EXPECT_TRUE(is_manifest_language("en-US"));
}

TEST(Manifest, RefusesMalformedManifests) {
  // A valid file entry, reused below so that each language case is broken in one place only.
  const char* file = R"({"path":"a","sha256":"b","bytes":1})";
  // Wraps one language entry in an otherwise valid manifest; the two closing braces end
  // `languages` and the whole object.
  auto with_language = [&](const std::string& entry) { return R"({"baseUrl":"u/","languages":{"x":)" + entry + "}}"; };
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"not json", "parse error"},
      {R"({"languages":{}})", "missing field `baseUrl`"},
      {R"({"baseUrl":"u/"})", "missing field `languages`"},
      {R"({"baseUrl":"u/","baseUrl":"v/","languages":{}})", "duplicate field `baseUrl`"},
      {with_language(std::string(R"({"aff":)") + file + "}"), "missing field `dic`"},
      {with_language(std::string(R"({"aff":)") + file + R"(,"dic":{"path":"a","sha256":"b","bytes":-1}})"),
       "not an unsigned integer"},
      {with_language(std::string(R"({"aff":)") + file + R"(,"dic":{"path":"a","path":"b","sha256":"b","bytes":1}})"),
       "duplicate field `path`"},
  };
  // The reason is searched for inside the message, which may say more around it. A repeated key
  // must be refused, not settled by taking the first or last value.
  for (const auto& c : cases) {
    auto parsed = parse_manifest(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << c.text << " -> " << parsed.error();
  }
}

TEST(Manifest, SkipsKeysItDoesNotName) {
  // Unknown keys sit both at the top and inside a file entry. `dic` comes after the inner one, so
  // its value of 2 shows that reading goes on correctly past it.
  auto parsed = parse_manifest(
      R"({"extra":1,"baseUrl":"u/","languages":{"x":{"aff":{"path":"a","sha256":"b","bytes":1,"more":true},)"
      R"("dic":{"path":"c","sha256":"d","bytes":2}}}})");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->languages.at("x").dic.bytes, 2u);
}

TEST(DictionariesFolder, RecordedFolderWinsAndFilesLieDirectlyInIt) {
  const std::filesystem::path recorded = "/some/where/dictionaries";
  EXPECT_EQ(dictionaries_dir(recorded), recorded);
  EXPECT_EQ(dictionary_file_path(recorded, "pt-BR", "dic"), recorded / "pt-BR.dic");
  EXPECT_EQ(dictionary_file_path(recorded, "en-US", "aff"), recorded / "en-US.aff");
}

TEST(DictionariesFolder, AProgramFindsTheFolderBesideItOrItsInstalledDataFolder) {
  // A build tree keeps "dictionaries" beside the program; an install puts the program in bin/ and
  // the dictionaries in share/tovrin/dictionaries.
  struct Case {
    const char* name;
    std::vector<std::string> folders;  // made under a scratch prefix
    std::optional<std::string> found;
  } cases[] = {
      {"build tree", {"bin/dictionaries"}, "bin/dictionaries"},
      {"installed", {"share/tovrin/dictionaries"}, "share/tovrin/dictionaries"},
      {"beside wins", {"bin/dictionaries", "share/tovrin/dictionaries"}, "bin/dictionaries"},
      {"neither", {"share/hunspell"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The case name keeps the scratch folders apart.
    const auto prefix = std::filesystem::path(::testing::TempDir()) / ("tovrin-dictionaries-" + std::string(c.name));
    // Clears what an earlier run may have left: a failed ASSERT_TRUE below returns before the
    // clean-up at the end of the loop.
    std::filesystem::remove_all(prefix);
    std::filesystem::create_directories(prefix / "bin");
    for (const auto& folder : c.folders) std::filesystem::create_directories(prefix / folder);
    // Takes the folder that holds the program, so the installed dictionaries have to be found by
    // going up from bin/ to the prefix.
    auto found = program_dictionaries_dir(prefix / "bin");
    if (c.found) {
      ASSERT_TRUE(found) << c.name;
      // Paths are compared as text, so a result spelled with `bin/..` would not be equal even
      // though it names the same folder.
      EXPECT_EQ(*found, prefix / *c.found) << c.name;
    } else {
      EXPECT_FALSE(found) << c.name << ": " << found.value_or("");
    }
    std::filesystem::remove_all(prefix);
  }
}

TEST(DictionariesFolder, WithNothingRecordedFallsBackToTheBuildTreeFolder) {
  // This test's executable has no "dictionaries" folder beside it, so the build-time folder is used.
  EXPECT_EQ(dictionaries_dir(std::nullopt), std::filesystem::path(TOVRIN_BINARY_DIR) / "dictionaries");
  EXPECT_EQ(fallback_dictionaries_dir(), std::filesystem::path(TOVRIN_BINARY_DIR) / "dictionaries");
}

}  // namespace
}  // namespace tovrin::spellcheck
