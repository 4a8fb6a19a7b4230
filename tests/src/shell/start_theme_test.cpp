/*
 * Follows a saved theme from settings.json in a notes folder to the two things derived from it:
 * the script that tells the page, and the window's starting background colour. Each stage is
 * tested on its own, with StartTheme as the value that links them. Without a usable saved theme,
 * the script is empty and the background is the dark colour the caller passed in.
 */
#include "shell/start_theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>

namespace tovrin::shell {
namespace {

namespace fs = std::filesystem;

class StartThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "start_theme.XXXXXX").string();
    // mkdtemp writes the new folder's name over the X's in place, so it needs the string's own
    // writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    notes = pattern;
  }
  void TearDown() override { fs::remove_all(notes); }
  fs::path notes;
};

// Only a theme the page itself would store counts; anything else leaves the page to its storage.
TEST_F(StartThemeTest, TakesTheThemeTheSettingsFileNames) {
  // Valid JSON naming a light theme, with over 2 MiB of padding, so only its size can make the
  // result unsaved.
  const std::string large = R"({"app":{"theme":"light"},"pad":")" + std::string(2 << 20, 'x') + "\"}";
  struct Case {
    const char* what;
    const char* settings;  // nullptr: no settings.json
    StartTheme theme;
  } cases[] = {
      {"light", R"({"format":"pemro-settings","version":1,"app":{"theme":"light","language":"ar"}})",
       StartTheme::light},
      {"dark", R"({"app":{"theme":"dark"}})", StartTheme::dark},
      {"no settings file", nullptr, StartTheme::unsaved},
      {"damaged file", R"({"app":{"theme":"light")", StartTheme::unsaved},
      {"not the page's value", R"({"app":{"theme":"Light"}})", StartTheme::unsaved},
      {"of the wrong type", R"({"app":{"theme":true}})", StartTheme::unsaved},
      {"outside app", R"({"theme":"light","app":{}})", StartTheme::unsaved},
      {"app not an object", R"({"app":"light"})", StartTheme::unsaved},
      {"larger than a preferences file", large.c_str(), StartTheme::unsaved},
  };
  for (const auto& c : cases) {
    // Clears the previous case's file; otherwise the nullptr case would read the dark theme
    // written just before it.
    fs::remove(notes / "settings.json");
    // The temporary stream closes at the end of this statement, so the text is on file before it
    // is read back.
    if (c.settings) std::ofstream(notes / "settings.json") << c.settings;
    EXPECT_EQ(saved_start_theme(notes), c.theme) << c.what;
  }
}

TEST(StartThemeScript, NamesTheThemeToThePageOnlyWhenOneIsSaved) {
  EXPECT_EQ(start_theme_script(StartTheme::unsaved), "");
  for (const auto& [theme, name] : {std::pair{StartTheme::light, "light"}, std::pair{StartTheme::dark, "dark"}}) {
    const std::string script = start_theme_script(theme);
    EXPECT_NE(script.find("\"__TOVRIN_THEME__\""), std::string::npos) << name;
    EXPECT_NE(script.find(std::string("value:\"") + name + "\""), std::string::npos) << script;
    // The page cannot change what the shell said.
    EXPECT_NE(script.find("writable:false,configurable:false"), std::string::npos) << script;
  }
}

TEST(StartThemeBackground, IsTheLightPageColourOnlyInTheLightTheme) {
  const config::Rgba dark{26, 25, 23, 255};
  for (const auto theme : {StartTheme::unsaved, StartTheme::dark}) {
    const config::Rgba colour = start_background(theme, dark);
    EXPECT_EQ(std::tuple(colour.red, colour.green, colour.blue, colour.alpha), std::tuple(26, 25, 23, 255));
  }
  // The dark colour is passed here too, yet the result must be 250, 248, 243.
  const config::Rgba light = start_background(StartTheme::light, dark);
  EXPECT_EQ(std::tuple(light.red, light.green, light.blue, light.alpha), std::tuple(250, 248, 243, 255));
}

}  // namespace
}  // namespace tovrin::shell
