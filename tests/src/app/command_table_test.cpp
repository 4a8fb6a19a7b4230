// The whole command table: every built command is found by its name, and only by it.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "app/command_table.h"

namespace tovrin {
namespace {

TEST(CommandTable, EveryBuiltCommandIsFoundByItsExactName) {
  std::set<std::string_view> names;
  for (const auto& entry : command_table()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_TRUE(names.insert(entry.name).second) << "named twice";
    EXPECT_EQ(find_command(entry.name), entry.fn ? &entry : nullptr);
    if (entry.mode != Mode::Pool) EXPECT_TRUE(entry.join_failure.empty()) << "only pool work has a join failure";
    std::string upper(entry.name);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& near : {upper, std::string(entry.name) + " ", std::string(entry.name.substr(1))}) {
      EXPECT_EQ(find_command(near), nullptr) << near;
    }
  }
  EXPECT_EQ(find_command(""), nullptr);
}

}  // namespace
}  // namespace tovrin
