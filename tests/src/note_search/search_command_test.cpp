// search_notes through tovrin-invoke: the core reads the named notes from the notes folder, only
// from inside it, and answers each found note by its place in the batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/invoke.h"

namespace tovrin::test {
namespace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

// Sends `search_notes` commands to the program and checks the JSON it answers. Each test first
// writes files below the scratch home's notes folder, then describes the batch with `note` and
// passes it to `search`, which returns the single answer. A batch entry names a file by its path
// relative to the notes folder, and a found note is reported by its index in that batch.
class SearchCommand : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home.notes()); }
  ojson search(const std::string& query, const ojson& notes, int limit = 200) const {
    auto results =
        home.script({"search_notes " + ojson({{"query", query}, {"notes", notes}, {"limit", limit}}).dump()});
    // A fatal assertion cannot be used in a function that returns a value, so a wrong count is
    // recorded here and an empty result list yields a null JSON value.
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? ojson() : results[0];
  }
  static ojson note(const std::string& path, const std::string& title, double updated = 0) {
    return {{"path", path}, {"title", title}, {"updatedAt", updated}};
  }
  ScratchHome home;
};

TEST_F(SearchCommand, ReadsTheNotesFilesAndAnswersByPlace) {
  write_file(home.notes() / "Work/Plans/2026-01-31/Garden.md", "<p>Plant the tomatoes near the fence</p>");
  write_file(home.notes() / "Work/Ideas/2026-01-31/Report.md", "<p>كَتَبَ المدير التقرير</p>");
  const ojson notes = ojson::array(
      {note("Work/Plans/2026-01-31/Garden.md", "Garden", 2), note("Work/Ideas/2026-01-31/Report.md", "Report", 1)});
  // `ordered_json` compares objects with their keys in sequence, so this fixes the order of the
  // answer's keys as well as their values.
  EXPECT_EQ(search("TOMATOES", notes),
            ojson({{"ok",
                    {{"total", 1},
                     {"results",
                      ojson::array({{{"note", 0},
                                     {"inTitle", false},
                                     {"snippet",
                                      {{"before", "Plant the "}, {"match", "tomatoes"}, {"after", " near the fence"}}},
                                     {"matched", "tomatoes"}}})}}}}));
  EXPECT_EQ(search("كتب", notes)["ok"]["results"][0]["note"], 1);
  // A match in the title alone leaves `snippet` null, yet `matched` still shows the word as the
  // title writes it, "Report" for "report".
  EXPECT_EQ(search("report", notes)["ok"]["results"][0],
            ojson({{"note", 1}, {"inTitle", true}, {"snippet", nullptr}, {"matched", "Report"}}));
}

TEST_F(SearchCommand, SearchesTheTextThePageHoldsOverTheFile) {
  write_file(home.notes() / "N/S/2026-01-31/a.md", "<p>saved words</p>");
  ojson edited = note("N/S/2026-01-31/a.md", "A");
  // With `html` present the entry is searched by that text: "saved" is still on disk but must no
  // longer be found.
  edited["html"] = "<p>typed words</p>";
  EXPECT_EQ(search("typed", ojson::array({edited}))["ok"]["total"], 1);
  EXPECT_EQ(search("saved", ojson::array({edited}))["ok"]["total"], 0);
}

TEST_F(SearchCommand, NotesItCannotReadAreSearchedByTitleOnly) {
  write_file(home.path() / "Outside/secret.md", "<p>hidden word</p>");
  write_file(home.notes() / "N/S/2026-01-31/text.txt", "<p>hidden word</p>");
  fs::create_directory_symlink(home.path() / "Outside", home.notes() / "Link");
  // The first entry has no file but holds the word in its title. The others have titles without it
  // and point at files that contain it: through "..", through a link inside the notes folder, by
  // an absolute path, and with an extension other than .md. A total above 1 would therefore mean
  // that one of those files was read.
  const ojson notes = ojson::array({
      note("N/S/2026-01-31/missing.md", "hidden title"),
      note("../Outside/secret.md", "a"),
      note("Link/secret.md", "b"),
      note((home.path() / "Outside/secret.md").string(), "c"),
      note("N/S/2026-01-31/text.txt", "d"),
  });
  const ojson found = search("hidden", notes)["ok"];
  EXPECT_EQ(found["total"], 1) << found.dump();
  EXPECT_EQ(found["results"][0]["note"], 0);
}

TEST_F(SearchCommand, RefusesBadBatches) {
  ojson many = ojson::array();
  // One note over the accepted size: 501 is refused as a whole, and the same batch cut to 500 is
  // searched.
  for (int i = 0; i < 501; ++i) many.push_back(note("N/S/2026-01-31/n.md", "n"));
  EXPECT_EQ(search("n", many), ojson({{"error", "Too many notes in one search."}}));
  many.erase(many.size() - 1);
  // No file was written, so all 500 are found by their title. The total counts them all although
  // the limit sent is 200.
  EXPECT_EQ(search("n", many)["ok"]["total"], 500);
  // In turn: an object without `updatedAt`, a plain string where an object belongs, and a path
  // that is a number.
  const ojson bad[] = {ojson::array({{{"path", "a.md"}, {"title", "t"}}}), ojson::array({"a.md"}),
                       ojson::array({{{"path", 1}, {"title", "t"}, {"updatedAt", 0}}})};
  for (const auto& notes : bad) {
    const ojson answer = search("n", notes);
    // Stops before the message is read as a string, which would throw if `error` were absent.
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("invalid args `notes` for command `search_notes`"))
        << answer.dump();
  }
}

}  // namespace
}  // namespace tovrin::test
