#include "shell/page_deaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tovrin::shell {
namespace {

constexpr std::int64_t kSecond = 1'000'000;

// A page that dies now and then is loaded again each time; one that dies three times within a
// minute is not, until the person asks for it.
TEST(PageDeathsTest, LoadsAgainUntilThePageDiesQuicklyThreeTimes) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> deaths;
    std::vector<bool> load_again;
  };
  const Case cases[] = {
      {"one death", {5 * kSecond}, {true}},
      {"two quick deaths", {0, 1 * kSecond}, {true, true}},
      {"three quick deaths", {0, 1 * kSecond, 2 * kSecond}, {true, true, false}},
      {"a fourth stays refused", {0, 1 * kSecond, 2 * kSecond, 3 * kSecond}, {true, true, false, false}},
      {"deaths a minute apart", {0, 60 * kSecond, 120 * kSecond, 180 * kSecond}, {true, true, true, true}},
      {"the first has aged out", {0, 30 * kSecond, 61 * kSecond}, {true, true, true}},
  };
  for (const Case& c : cases) {
    PageDeaths deaths;
    std::vector<bool> answers;
    for (std::int64_t at : c.deaths) answers.push_back(deaths.load_again_after(at));
    EXPECT_EQ(answers, c.load_again) << c.what;
  }
}

TEST(PageDeathsTest, AskingAgainStartsTheCountAfresh) {
  PageDeaths deaths;
  for (std::int64_t at : {0, 1, 2}) deaths.load_again_after(at * kSecond);
  deaths.forget();
  EXPECT_TRUE(deaths.load_again_after(3 * kSecond));
  EXPECT_TRUE(deaths.load_again_after(4 * kSecond));
  EXPECT_FALSE(deaths.load_again_after(5 * kSecond));
}

}  // namespace
}  // namespace tovrin::shell
