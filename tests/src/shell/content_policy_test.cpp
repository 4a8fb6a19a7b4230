/*
 * Checks how a policy header is put together from a map of directives, a list of protected
 * directive names and a list of script and style hashes. The tests hand these to complete_policy
 * and split its text again with parse_header, so each directive is compared by itself and the
 * order of directives does not matter. The order of the sources inside a directive does matter,
 * since each value is compared as one string.
 */
#include "shell/content_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tovrin::shell {
namespace {

using config::HashKind;
using config::HashSource;

// Cuts the header at each "; " and each part at its first space: "object-src 'none'" becomes the
// key object-src with the value 'none'.
std::map<std::string, std::string> parse_header(const std::string& header) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find("; ", start);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(start, end - start);
    // A directive without sources has no space; the whole part is then its name and the value is
    // empty.
    std::size_t space = part.find(' ');
    // emplace keeps the first entry and reports false for a second one of the same name, so a
    // repeated directive fails the test instead of replacing the first.
    EXPECT_TRUE(out.emplace(part.substr(0, space), space == std::string::npos ? "" : part.substr(space + 1)).second)
        << "directive twice: " << part;
    // After the last part this lands beyond the end of the header, which ends the loop.
    start = end + 2;
  }
  return out;
}

const std::map<std::string, std::string> kDirectives = {
    {"default-src", "'self'"},
    {"script-src", "'self' 'wasm-unsafe-eval'"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"object-src", "'none'"},
};

TEST(CompletePolicy, AddsScriptHashesAndKeepsProtectedStyles) {
  const std::vector<HashSource> sources = {
      {HashKind::Script, "'sha256-AAA='"}, {HashKind::Script, "'sha256-BBB='"}, {HashKind::Style, "'sha256-CCC='"}};
  auto policy = parse_header(complete_policy(kDirectives, {"style-src"}, sources));
  EXPECT_EQ(policy["script-src"], "'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='");
  // A hash in style-src would switch 'unsafe-inline' off; the protected directive stays as is.
  EXPECT_EQ(policy["style-src"], "'self' 'unsafe-inline'");
  EXPECT_EQ(policy["default-src"], "'self'");
  EXPECT_EQ(policy["object-src"], "'none'");
  // Reading a missing name with [] would add it, so the directives are checked first; the count
  // then shows that no fifth one was written.
  EXPECT_EQ(policy.size(), 4u);
}

TEST(CompletePolicy, StyleHashesGoToAnUnprotectedStyleDirective) {
  const std::vector<HashSource> sources = {{HashKind::Style, "'sha256-CCC='"}};
  auto policy = parse_header(complete_policy(kDirectives, {}, sources));
  EXPECT_EQ(policy["style-src"], "'self' 'unsafe-inline' 'sha256-CCC='");
  EXPECT_EQ(policy["script-src"], "'self' 'wasm-unsafe-eval'");
}

TEST(CompletePolicy, ScriptSourcesGainSelfWhenMissing) {
  std::map<std::string, std::string> directives = {{"script-src", "'wasm-unsafe-eval'"}};
  auto policy = parse_header(complete_policy(directives, {}, {{HashKind::Script, "'sha256-AAA='"}}));
  // The added 'self' goes behind the sources already there and before the hashes.
  EXPECT_EQ(policy["script-src"], "'wasm-unsafe-eval' 'self' 'sha256-AAA='");
  // No script-src at all: one is made from 'self' and the hashes.
  policy = parse_header(complete_policy({{"default-src", "'self'"}}, {}, {{HashKind::Script, "'sha256-AAA='"}}));
  EXPECT_EQ(policy["script-src"], "'self' 'sha256-AAA='");
}

TEST(CompletePolicy, ProtectedScriptDirectiveIsLeftAlone) {
  // The hash is dropped, not moved to some other place: the value equals the one in kDirectives.
  auto policy = parse_header(complete_policy(kDirectives, {"script-src"}, {{HashKind::Script, "'sha256-AAA='"}}));
  EXPECT_EQ(policy["script-src"], "'self' 'wasm-unsafe-eval'");
}

TEST(CompletePolicy, DuplicateSourcesAreWrittenOnce) {
  const std::vector<HashSource> sources = {{HashKind::Script, "'sha256-AAA='"}, {HashKind::Script, "'sha256-AAA='"}};
  auto policy = parse_header(complete_policy(kDirectives, {"style-src"}, sources));
  EXPECT_EQ(policy["script-src"], "'self' 'wasm-unsafe-eval' 'sha256-AAA='");
}

}  // namespace
}  // namespace tovrin::shell
