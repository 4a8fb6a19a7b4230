// The mathml-render tool, run as a developer runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ToolRun {
  // Stays -1 when the command could not be started or did not exit normally.
  int exit_code;
  std::string out;
};

// Runs the tool on `input` (as a file) with `flags`; standard error is folded into the output.
ToolRun run_tool(const std::string& flags, const std::string& input) {
  // The process id keeps test programs running side by side apart. Runs within one process share
  // the name, so they must not overlap.
  const auto path = std::filesystem::temp_directory_path() / ("mathml-render-" + std::to_string(::getpid()) + ".txt");
  // The temporary stream is closed at the end of this statement, so the whole input is on disk
  // before the tool starts.
  std::ofstream(path, std::ios::binary) << input;
  // The shell splits flags into words, so it may hold several options or none; the path is quoted
  // to stay one word.
  const std::string command =
      std::string(TOVRIN_BINARY_DIR) + "/mathml-render " + flags + " '" + path.string() + "' 2>&1";
  ToolRun run{-1, {}};
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // Reads to the end before pclose, which closes the pipe and would cut off a tool that is still
    // writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::filesystem::remove(path);
  return run;
}

// The first line is a comment and yields nothing. The fraction spans two runs, with the separator
// ending the first, and "<1" after it becomes an operator and a number, with "<" escaped in the
// markup.
const std::string kFraction = "# x over y\nFraction args=2: \\startx\\sep\nFraction args=2: y\\end\n-: <1\n";

TEST(MathmlRenderTool, PrintsMathML) {
  ToolRun run = run_tool("--display", kFraction);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(
      run.out,
      "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mfrac><mrow><mi mathvariant=\"normal\">x"
      "</mi></mrow><mrow><mi mathvariant=\"normal\">y</mi></mrow></mfrac><mo>&lt;</mo><mn>1</mn></math>\n");
}

// The separator has no start before it, yet the run succeeds: --tokens stops after the lexer, so
// the parser never sees the sequence.
TEST(MathmlRenderTool, PrintsTokens) {
  ToolRun run = run_tool("--tokens", "Matrix: \\sep\n-: a\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Sep(Matrix)\nText(\"a\")\nEof\n");
}

// With args=2 a separator must follow x, but the end marker comes first. The input is well formed
// as text, so the status is 1 rather than 2.
TEST(MathmlRenderTool, ReportsParseErrors) {
  ToolRun run = run_tool("", "Fraction args=2: \\startx\\end\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "error: Unexpected math token: End(Fraction) (expected math object separator Fraction)\n");
}

// An unsupported feature is not an error: the markup is still printed and the status is 0. Both
// parts are searched for separately, so their order in the merged output does not matter.
TEST(MathmlRenderTool, ReportsWarningsWhenAsked) {
  ToolRun run = run_tool("--warnings", "OpChar char=+: \\start\\end\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("warning (parser): Math feature not implemented: op-char handling."), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("<mo>+</mo>"), std::string::npos) << run.out;
}

TEST(MathmlRenderTool, RefusesMalformedInput) {
  const std::pair<const char*, const char*> cases[] = {
      {"Fraction args=2 \\start\n", "mathml-render: line 1: expected ':' between the object and the text\n"},
      {"\n# c\nFrac: x\n", "mathml-render: line 3: unknown object type Frac\n"},
      {"Box align=256: x\n", "mathml-render: line 1: align needs a number from 0 to 255: 256\n"},
      {"Box char=ab: x\n", "mathml-render: line 1: char needs one character or U+hex: ab\n"},
      {"Box: \\q\n", "mathml-render: line 1: unknown escape \\q\n"},
      {"Box: \\u{d800}\n", "mathml-render: line 1: \\u{} needs a Unicode scalar value: u{d800}\n"},
  };
  for (const auto& [input, message] : cases) {
    ToolRun run = run_tool("", input);
    EXPECT_EQ(run.exit_code, 2) << input;
    EXPECT_EQ(run.out, message) << input;
  }
}

}  // namespace
