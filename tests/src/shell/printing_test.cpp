/*
 * Checks how a note's title becomes a print job's name: cleaned, cut to length, never empty.
 */
#include "shell/printing.h"

#include <gtest/gtest.h>

namespace tovrin::shell {
namespace {

TEST(PrintJobName, IsTheTitleWithoutPathsOrControlCharacters) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"Trip plan", "Trip plan"},
      {"  Spaced  ", "Spaced"},
      // A title cannot name a file in another folder.
      {"../../etc/passwd", ".. .. etc passwd"},
      {"a\\b\nc\td", "a b c d"},
      {"", "Tovrin note"},
      {" / \\ ", "Tovrin note"},
      {"ملاحظة الرحلة", "ملاحظة الرحلة"},
  };
  for (const auto& c : cases) EXPECT_EQ(print_job_name(c.title), c.name) << c.title;
}

TEST(PrintJobName, KeepsEightyCharactersWhole) {
  std::string title;
  for (int i = 0; i < 100; ++i) title += "ب";
  const std::string name = print_job_name(title);
  // The limit counts characters, not bytes: this letter takes two bytes in UTF-8, so 80 of them
  // make 160.
  EXPECT_EQ(name.size(), 80u * 2);
  EXPECT_EQ(print_job_name(std::string(200, 'x')), std::string(80, 'x'));
}

}  // namespace
}  // namespace tovrin::shell
