// Folder import through tovrin-invoke: the headless picker answers TOVRIN_INVOKE_PICK.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/invoke.h"
#include "support/pipe_watchdog.h"

namespace tovrin::test {
namespace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

// Gives each test a scratch home with an existing folder "Import" and a headless pick that answers
// with it. A test that needs another answer overwrites the variable before it invokes the command,
// and SetUp puts the usual one back for the next test.
class FolderImport : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(chosen());
    home.env["TOVRIN_INVOKE_PICK"] = chosen().string();
  }
  fs::path chosen() const { return home.path() / "Import"; }
  // ASSERT cannot be used in a function that returns a value, so a failed run is recorded here and
  // null is returned in place of a listing.
  ojson pick() const {
    auto r = home.invoke("pick_import_folder", "{\"title\":\"Choose\"}");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.exit_code == 0 ? r.json() : ojson();
  }
  // A pick followed by reads, in one process.
  std::vector<ojson> pick_then_read(const std::vector<std::pair<std::string, std::string>>& reads) const {
    // The pick is the first command, so its answer is results[0] and the answer to read i is
    // results[i + 1]. The reads depend on it, because a root that was not picked earlier is
    // refused.
    std::vector<std::string> lines = {"pick_import_folder {}"};
    for (const auto& [root, relative] : reads) {
      // dump() escapes control characters, so even a path holding a NUL stays on one line of the
      // script.
      lines.push_back("read_import_file " + ojson({{"root", root}, {"relativePath", relative}}).dump());
    }
    return home.script(lines);
  }
  ScratchHome home;
};

// Names are ordered without regard to case and character by character, so "a10.md" comes before
// "a2.md" and "C.md" after "b.md". A folder's own files come before those of its subfolders, which
// is why "Sub/inner.md" is last although S sorts before x.
TEST_F(FolderImport, ListsFilesFoldersAndSkippedItemsInScanOrder) {
  for (const char* name : {"C.md", "b.md", "a2.md", "a10.md", ".notes.md", ".md", "x.MARKDOWN", "y.TXT", "z.mdx",
                           "page.html", "Sub/inner.md", ".git/config.md", "$RECYCLE.BIN/x.md", "Node_Modules/x.md"}) {
    write_file(chosen() / name, "t");
  }
  // Both links lead to a note that would be importable if they were followed. They must appear as
  // skipped links, with nothing from behind them in the files.
  write_file(home.path() / "elsewhere/linked.md", "t");
  fs::create_symlink(home.path() / "elsewhere/linked.md", chosen() / "link.md");
  fs::create_directory_symlink(home.path() / "elsewhere", chosen() / "linkdir");

  auto listing = pick();
  EXPECT_EQ(listing["root"], chosen().string());
  EXPECT_EQ(listing["rootName"], "Import");
  std::vector<std::string> files;
  for (const auto& f : listing["files"]) files.push_back(f["relativePath"]);
  EXPECT_EQ(files, (std::vector<std::string>{".notes.md", "a10.md", "a2.md", "b.md", "C.md", "x.MARKDOWN", "y.TXT",
                                             "Sub/inner.md"}));
  EXPECT_EQ(listing["files"][0]["size"], 1);
  EXPECT_EQ(listing["folders"], ojson::array({"Sub"}));
  // A skipped folder is a single entry, and what lies in it is not mentioned. A leading dot hides
  // a folder such as ".git" but not the file ".notes.md", while ".md" is refused by type because
  // it has no name before the extension.
  EXPECT_EQ(listing["skipped"], ojson::parse(R"([
    {"relativePath":"$RECYCLE.BIN","reason":"hidden"},
    {"relativePath":".git","reason":"hidden"},
    {"relativePath":".md","reason":"type"},
    {"relativePath":"link.md","reason":"link"},
    {"relativePath":"linkdir","reason":"link"},
    {"relativePath":"Node_Modules","reason":"hidden"},
    {"relativePath":"page.html","reason":"type"},
    {"relativePath":"z.mdx","reason":"type"}])"));
  EXPECT_EQ(listing["skippedCount"], 8);
  EXPECT_EQ(listing["truncated"], false);
}

TEST_F(FolderImport, StopsAtThe2001stFile) {
  // Starting at 10000 keeps the numbers at five digits, so the names sort in numeric order from
  // n10000 to n11999.
  for (int i = 0; i < 2000; ++i) write_file(chosen() / ("n" + std::to_string(10000 + i) + ".txt"), "");
  auto full = pick();
  // Exactly 2000 files make a complete listing. The flag is set only once one more importable file
  // is met.
  EXPECT_EQ(full["files"].size(), 2000u);
  EXPECT_EQ(full["truncated"], false);

  // Sorts after all the n names, so this is the 2001st file and the one that ends the scan.
  write_file(chosen() / "zz.md", "");
  write_file(chosen() / "zzz.png", "");  // after the 2001st file: neither listed nor counted
  write_file(chosen() / "a.png", "");    // before it: counted
  auto truncated = pick();
  EXPECT_EQ(truncated["files"].size(), 2000u);
  EXPECT_EQ(truncated["truncated"], true);
  EXPECT_EQ(truncated["skippedCount"], 1);
}

TEST_F(FolderImport, CapsSkippedItemsButCountsThemAll) {
  for (int i = 0; i < 501; ++i) write_file(chosen() / ("p" + std::to_string(1000 + i) + ".png"), "");
  auto listing = pick();
  // Only the list is capped. The count goes on, so the 501st item is missing from the list but not
  // from the total.
  EXPECT_EQ(listing["skipped"].size(), 500u);
  EXPECT_EQ(listing["skippedCount"], 501);
}

TEST_F(FolderImport, EntersTwelveLevelsAndPassesOverTheThirteenth) {
  fs::path folder = chosen();
  std::string relative;
  std::vector<std::string> expected_folders;
  for (int depth = 1; depth <= 13; ++depth) {
    std::string name = "d" + std::to_string(depth);
    folder /= name;
    // The separator goes only between names: "d1", then "d1/d2". After the loop the variable holds
    // the thirteenth level's path, which the check of the skipped items uses.
    relative += (relative.empty() ? "" : "/") + name;
    if (depth <= 12) expected_folders.push_back(relative);
    // The thirteenth folder gets a note as well, so a count of 12 files shows that it was not
    // entered.
    write_file(folder / "note.md", "x");
  }
  auto listing = pick();
  EXPECT_EQ(listing["folders"], ojson(expected_folders));
  EXPECT_EQ(listing["skipped"], ojson::array({{{"relativePath", relative}, {"reason", "deep"}}}));
  EXPECT_EQ(listing["files"].size(), 12u) << "files of depths 1 to 12 are listed";
  EXPECT_EQ(listing["files"].back()["relativePath"], expected_folders.back() + "/note.md");
}

TEST_F(FolderImport, SizeLimitIsInclusive) {
  // 20 * 1024 * 1024 = 20,971,520 bytes is the largest size accepted, and one byte more is
  // refused.
  write_file(chosen() / "exact.md", std::string(20'971'520, 'a'));
  write_file(chosen() / "over.md", std::string(20'971'521, 'a'));
  auto results = pick_then_read({{chosen().string(), "exact.md"}, {chosen().string(), "over.md"}});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0]["ok"]["files"], ojson::array({{{"relativePath", "exact.md"}, {"size", 20'971'520}}}));
  EXPECT_EQ(results[0]["ok"]["skipped"], ojson::array({{{"relativePath", "over.md"}, {"reason", "tooLarge"}}}));
  EXPECT_EQ(results[1]["ok"].get<std::string>().size(), 20'971'520u);
  // The read applies the limit itself. It does not rely on the listing having left the file out.
  EXPECT_EQ(results[2], ojson({{"error", "This file is larger than 20 MB."}}));
}

TEST_F(FolderImport, ReadsOnlyBelowAChosenFolder) {
  // Only the first byte order mark is removed. The second stays as text, and the lone FF becomes
  // U+FFFD.
  write_file(chosen() / "Sub/a.md", "\xEF\xBB\xBF\xEF\xBB\xBFtext \xFF end");
  write_file(chosen() / "page.html", "x");
  write_file(home.path() / "secret/s.md", "secret");
  fs::create_symlink(home.path() / "secret/s.md", chosen() / "out.md");
  const std::string root = chosen().string();
  std::string upper = root;
  // The last six characters are the folder name "Import". A root that differs only in case does
  // not count as the chosen one.
  upper.replace(upper.size() - 6, 6, "IMPORT");
  // The row with the NUL needs its explicit length of 13, which is 9 for "page.html", 1 for the
  // NUL and 3 for ".md". Without it the string would end at the NUL. A backslash is taken as a
  // separator, while empty and ".." parts are refused even where the path would lead back to a
  // file inside.
  struct Case {
    std::string root;
    std::string relative;
    ojson answer;
  } cases[] = {
      {root, "Sub/a.md", {{"ok", "\xEF\xBB\xBFtext \xEF\xBF\xBD end"}}},
      {root, "Sub\\a.md", {{"ok", "\xEF\xBB\xBFtext \xEF\xBF\xBD end"}}},
      {root, "", {{"error", "That file isn't inside the chosen folder."}}},
      {root, "/Sub/a.md", {{"error", "That file isn't inside the chosen folder."}}},
      {root, "Sub//a.md", {{"error", "That file isn't inside the chosen folder."}}},
      {root, "Sub/../Sub/a.md", {{"error", "That file isn't inside the chosen folder."}}},
      {root, "out.md", {{"error", "That file isn't inside the chosen folder."}}},
      {root, "page.html", {{"error", "Only .md and .txt files are imported from a folder."}}},
      // Not cut short at the NUL, which would read page.html.
      {root, std::string("page.html\0.md", 13), {{"error", "Couldn't read the file: Invalid argument (os error 22)"}}},
      {root, "missing.md", {{"error", "Couldn't read the file: No such file or directory (os error 2)"}}},
      {upper, "Sub/a.md", {{"error", "This folder wasn't chosen for import."}}},
      {home.path().string(), "secret/s.md", {{"error", "This folder wasn't chosen for import."}}},
  };
  std::vector<std::pair<std::string, std::string>> reads;
  for (const auto& c : cases) reads.emplace_back(c.root, c.relative);
  auto results = pick_then_read(reads);
  ASSERT_EQ(results.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(results[i + 1], cases[i].answer) << cases[i].root << " " << cases[i].relative;
  }
}

// A named pipe is listed like a file; reading it must fail at once, not wait for a writer.
TEST_F(FolderImport, ANamedPipeIsARefusedReadWithoutWaitingForAWriter) {
  const auto pipe = chosen() / "pipe.md";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Declared outside the block so that the checks can use it after the watchdog is gone. The
  // watchdog covers only the run that might block.
  std::vector<ojson> results;
  {
    PipeWatchdog watchdog(pipe);
    results = pick_then_read({{chosen().string(), "pipe.md"}});
  }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["ok"]["files"], ojson::array({{{"relativePath", "pipe.md"}, {"size", 0}}}));
  EXPECT_EQ(results[1], ojson({{"error", "Couldn't read the file: Not a regular file"}}));
}

TEST_F(FolderImport, CancelAndNonFolderPicks) {
  write_file(chosen() / "a.md", "x");
  home.env["TOVRIN_INVOKE_PICK"] = "";
  auto results = pick_then_read({{chosen().string(), "a.md"}});
  ASSERT_EQ(results.size(), 2u);
  // A cancelled pick is a success that answers null. It leaves no folder chosen, so the read after
  // it is refused although the file exists.
  EXPECT_EQ(results[0], ojson({{"ok", nullptr}}));
  EXPECT_EQ(results[1], ojson({{"error", "This folder wasn't chosen for import."}}));

  home.env["TOVRIN_INVOKE_PICK"] = (chosen() / "a.md").string();
  EXPECT_EQ(trimmed(home.invoke("pick_import_folder").err), "Choose a folder.");
  home.env["TOVRIN_INVOKE_PICK"] = (chosen() / "gone").string();
  EXPECT_EQ(trimmed(home.invoke("pick_import_folder").err),
            "Couldn't open the folder: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tovrin::test
