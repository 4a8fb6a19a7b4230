// The whole command table: every built command is found by its name, and only by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "support/invoke.h"

namespace tovrin {
namespace {

TEST(CommandTable, EveryBuiltCommandIsFoundByItsExactName) {
  std::set<std::string_view> names;
  for (const auto& entry : command_table()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_TRUE(names.insert(entry.name).second) << "named twice";
    EXPECT_EQ(find_command(entry.name), entry.fn ? &entry : nullptr);
    if (entry.mode != Mode::Pool) {
      EXPECT_TRUE(entry.join_failure.empty()) << "only pool work has a join failure";
    }
    std::string upper(entry.name);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& near : {upper, std::string(entry.name) + " ", std::string(entry.name.substr(1))}) {
      EXPECT_EQ(find_command(near), nullptr) << near;
    }
  }
  EXPECT_EQ(find_command(""), nullptr);
}

// The keys the table lists are the ones each command reads: a bytes payload in place of the
// arguments makes the command name the first key it reads, and empty arguments the first
// required one. (Commands listing no keys are not run here: several open windows or the network.)
TEST(CommandTable, ListedArgumentKeysAreTheOnesTheCommandReads) {
  test::ScratchHome home;
  auto body = home.path() / "body.bin";
  test::write_file(body, "bytes");
  std::size_t checked = 0;
  for (const auto& entry : command_table()) {
    if (!entry.fn || entry.arg_keys.empty()) continue;
    const std::string name(entry.name);
    SCOPED_TRACE(name);
    std::istringstream words{std::string(entry.arg_keys)};
    std::vector<std::string> keys;
    for (std::string key; words >> key;) keys.push_back(key);
    ASSERT_FALSE(keys.empty());
    std::string first = keys.front();
    if (first.ends_with('?')) first.pop_back();
    auto r = home.run({name, "--body-file", body.string(), "--header", "x-file-name:a.one"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(test::trimmed(r.err).starts_with("invalid args `" + first + "` for command `" + name + "`: ")) << r.err;
    auto required = std::find_if(keys.begin(), keys.end(), [](const std::string& k) { return !k.ends_with('?'); });
    if (required == keys.end()) continue;
    r = home.invoke(name, "{}");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(test::trimmed(r.err), "invalid args `" + *required + "` for command `" + name + "`: command " + name +
                                        " missing required key " + *required);
    ++checked;
  }
  EXPECT_GT(checked, 20u);
}

}  // namespace
}  // namespace tovrin
