// The developer tools and the application answer like Unix tools: --help and --version, a usage
// error that names the tool with exit status 2.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_table.h"
#include "support/invoke.h"

namespace tovrin::test {
namespace {

// Each row is one run of one tool. The version rows spell out the number and the line feed after
// it, so they must change together with the version.
TEST(CommandLine, HelpVersionAndUsageErrors) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    int exit_code;
    const char* out_start;  // standard output begins with it
    // Both texts are compared as prefixes, and an empty prefix matches anything: a row with ""
    // does not require that stream to be silent.
    const char* err_start;  // standard error begins with it
  } cases[] = {
      {"tovrin", {"--version"}, 0, "tovrin 0.1.2\n", ""},
      {"tovrin", {"--help"}, 0, "usage: tovrin", ""},
      {"tovrin", {"-h"}, 0, "usage: tovrin", ""},
      // An unknown option or a stray argument is a usage error, not a start of the application.
      {"tovrin", {"--frobnicate"}, 2, "", "tovrin: unknown argument --frobnicate\nusage: tovrin"},
      {"tovrin", {"notes.md"}, 2, "", "tovrin: unknown argument notes.md\nusage: tovrin"},
      {"tovrin-invoke", {"--version"}, 0, "tovrin-invoke 0.1.2\n", ""},
      {"tovrin-invoke", {"--help"}, 0, "usage: tovrin-invoke", ""},
      {"tovrin-invoke", {}, 2, "", "tovrin-invoke: wrong arguments\nusage:"},
      {"tovrin-invoke", {"--frobnicate"}, 2, "", "tovrin-invoke: wrong arguments\nusage:"},
      {"tovrin-invoke", {"--script"}, 2, "", "tovrin-invoke: wrong arguments\nusage:"},
      {"onenote-dump", {"--version"}, 0, "onenote-dump 0.1.2\n", ""},
      {"onenote-dump", {"--help"}, 0, "usage: onenote-dump", ""},
      {"onenote-dump", {}, 2, "", "onenote-dump: wrong arguments\nusage:"},
      {"onenote-dump", {"a.one", "b.one"}, 2, "", "onenote-dump: wrong arguments\nusage:"},
      {"mathml-render", {"--version"}, 0, "mathml-render 0.1.2\n", ""},
      {"mathml-render", {"--help"}, 0, "usage: mathml-render", ""},
      {"mathml-render", {"--frobnicate"}, 2, "", "mathml-render: unknown argument --frobnicate\nusage:"},
  };
  for (const auto& c : cases) {
    // A new home for each row, so no run sees files left by the one before.
    ScratchHome home;
    home.tool = c.tool;
    auto r = home.run(c.args);
    // Names the row in failure messages; a row without arguments has no args[0] to read.
    SCOPED_TRACE(std::string(c.tool) + " " + (c.args.empty() ? "" : c.args[0]));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(r.out.starts_with(c.out_start)) << r.out;
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
  }
}

// Walks the command table and the printed lines in step, so the listing must keep the table's
// order. No tool is set here, so the default one of ScratchHome has to be the one that knows
// --list.
TEST(CommandLine, InvokeListsEveryCommandWithItsModeAndArgumentKeys) {
  ScratchHome home;
  auto r = home.run({"--list"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::size_t count = 0;
  for (const auto& entry : app::command_table()) {
    // Fatal, because once a line is missing there is nothing left to compare with the remaining
    // entries.
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream words(line);
    std::string name, mode;
    words >> name >> mode;
    EXPECT_EQ(name, entry.name);
    EXPECT_EQ(mode, entry.mode == Mode::Immediate ? "immediate" : entry.mode == Mode::Pool ? "pool" : "serial");
    // The words after the mode are joined again with single spaces, so column padding in the
    // listing does not matter.
    std::string rest, word;
    while (words >> word) rest += (rest.empty() ? "" : " ") + word;
    std::string expected(entry.arg_keys);
    // An entry without a function is still listed, but marked: keys "a b" give "a b (not built)",
    // and no keys give just "(not built)".
    if (!entry.fn) expected += expected.empty() ? "(not built)" : " (not built)";
    EXPECT_EQ(rest, expected);
    ++count;
  }
  EXPECT_FALSE(std::getline(lines, line)) << "more lines than commands: " << line;
  // An empty table would pass the loop without checking anything.
  EXPECT_GT(count, 0u);
}

// The file has the right extension but the wrong content, so the tool must judge by content. The
// status is 1, not the 2 of a usage error, as the arguments themselves are in order. The check
// stops at the opening parenthesis and leaves the reason after it free.
TEST(CommandLine, DumpNamesAFileThatIsNoOneNoteFile) {
  ScratchHome home;
  auto text = home.path() / "notes.one";
  write_file(text, "just some text that happens to be named like a section\n");
  home.tool = "onenote-dump";
  auto r = home.run({text.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("onenote-dump: " + text.string() + " is not a OneNote file (")) << r.err;
}

// The model of a page shows what OneNote read in its pictures, each picture's text on one line.
TEST(CommandLine, DumpModelPrintsWhatOneNoteReadInAPicture) {
  const std::filesystem::path section =
      std::filesystem::path(TOVRIN_FIXTURES_DIR) / "onenote" / "tika-testOneNote1.one";
  if (!std::filesystem::exists(section)) GTEST_SKIP() << "the OneNote sample is absent: " << section;
  ScratchHome home;
  home.tool = "onenote-dump";
  auto r = home.run({"--model", section.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The doubled backslash stands for a backslash and an n in the output: the tool prints a line
  // feed inside the text as an escape, which keeps it on one line. The final \n is a real line
  // end. The spelling "jf" belongs to the recognised text and must stay.
  EXPECT_NE(r.out.find("recognised text \"Trips jf Recipes \u00a1Shopping\\nAdd sections!\"\n"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace tovrin::test
