/*
 * Checks the gate between a page's plugin call and the command behind it. A call passes when the
 * resolved permission list grants its exact name to the calling window on the app's own origin and
 * no denied entry covers it; the answer then carries the scopes that go with the call. The tests
 * that need a list take their own copy, so the one that adds a denial leaves the others alone. The
 * last tests cover the table of registered plugins, which is looked up apart from the grants, and
 * the glob matcher.
 */
#include "shell/permission_check.h"

#include <gtest/gtest.h>

#include "config/permissions.h"
#include "shell/plugins.h"

namespace tovrin::shell {
namespace {

// Window label, web-view label, and whether the page is the app's own rather than a remote one.
constexpr CallOrigin kMainPage{"main", "main", true};

TEST(CheckPluginCall, OneGrantedAndOneRefusedCommandPerPlugin) {
  const auto list = config::resolved_permissions();
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"plugin:app|version", true},
      {"plugin:app|set_app_theme", false},
      {"plugin:clipboard-manager|write_html", true},
      {"plugin:clipboard-manager|clear", false},
      {"plugin:dialog|save", true},
      {"plugin:dialog|message", false},
      {"plugin:event|listen", true},
      {"plugin:event|listen_any", false},
      {"plugin:fs|read_text_file", true},
      {"plugin:fs|write_file", false},
      {"plugin:image|rgba", true},
      {"plugin:image|to_png", false},
      {"plugin:menu|popup", true},
      {"plugin:menu|destroy", false},
      {"plugin:opener|reveal_item_in_dir", true},
      {"plugin:opener|open_with", false},
      {"plugin:path|resolve_directory", true},
      {"plugin:path|home_dir", false},
      {"plugin:resources|close", true},
      {"plugin:resources|open", false},
      {"plugin:tray|set_tooltip", true},
      {"plugin:tray|destroy", false},
      {"plugin:webview|set_webview_zoom", true},
      {"plugin:webview|set_webview_size", false},
      {"plugin:window|minimize", true},
      {"plugin:window|set_title", false},
      {"plugin:updater|check", false},
      // Names are compared exactly.
      {"plugin:Window|minimize", false},
      {"plugin:window|minimize ", false},
      {"plugin:window|", false},
      {"plugin:|minimize", false},
      {"plugin:window", false},
      {"plugin:", false},
  };
  for (const auto& c : cases) {
    // The origin is the same for every row, so a refusal here comes from the name alone.
    auto checked = check_plugin_call(list, c.name, kMainPage);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.name;
    // Malformed names get the same message as commands without a grant, with the name as it was
    // sent: the trailing space in "plugin:window|minimize " stays in the text.
    if (!c.accepted) {
      EXPECT_EQ(checked.error(), std::string("Command ") + c.name + " not allowed by ACL");
    }
  }
}

// The window label decides: "main" passes even with the web view "other", while "mainx" and "Main"
// show that labels are matched whole and by case.
TEST(CheckPluginCall, OnlyTheMainWindowOnTheAppsOriginIsGranted) {
  const auto list = config::resolved_permissions();
  struct Case {
    CallOrigin origin;
    bool accepted;
  };
  const Case cases[] = {
      {{"main", "main", true}, true},    {{"main", "other", true}, true},
      {{"other", "main", true}, false},  // the web-view label alone matches no pattern of these grants
      {{"mainx", "mainx", true}, false}, {{"Main", "Main", true}, false},
      {{"main", "main", false}, false},  // a remote page
  };
  for (const auto& c : cases) {
    // This command is granted to the main page in the table above, so each refusal here is down to
    // the origin.
    EXPECT_EQ(check_plugin_call(list, "plugin:window|minimize", c.origin).has_value(), c.accepted)
        << c.origin.window << " " << c.origin.webview << " " << c.origin.local;
  }
}

TEST(CheckPluginCall, HandsTheOpenerItsScope) {
  const auto list = config::resolved_permissions();
  auto opener = check_plugin_call(list, "plugin:opener|open_url", kMainPage);
  ASSERT_TRUE(opener);
  // Addresses are compared, not contents: the answer points into the list, so the list must
  // outlive it.
  EXPECT_EQ(opener->plugin, &list.plugin_scopes.at("opener"));
  EXPECT_EQ(opener->command, nullptr);
  auto window = check_plugin_call(list, "plugin:window|close", kMainPage);
  ASSERT_TRUE(window);
  // The window plugin gets a null scope, so code reading `plugin` or `command` has to test the
  // pointer first.
  EXPECT_EQ(window->plugin, nullptr);
}

TEST(CheckPluginCall, ADeniedEntryWinsOverAGrant) {
  auto list = config::resolved_permissions();
  // The grant stays in `allowed`, so the same entry stands in both maps and the refusal shows that
  // `denied` outweighs it. The minimize call below shows that a denial reaches only its own
  // command.
  list.denied["plugin:window|close"] = list.allowed.at("plugin:window|close");
  EXPECT_FALSE(check_plugin_call(list, "plugin:window|close", kMainPage));
  EXPECT_TRUE(check_plugin_call(list, "plugin:window|minimize", kMainPage));
}

// The whole list is compared in order, so adding, dropping or moving a plugin means changing it
// here too. The guard has to stand ahead of opener, fs, clipboard-manager, dialog and updater.
TEST(RegisteredPlugins, TheStartUpRegistersTheGuardBeforeThePlatformPlugins) {
  std::vector<std::string_view> names;
  for (const auto& plugin : registered_plugins()) names.push_back(plugin.name);
  const std::vector<std::string_view> expected = {"app",
                                                  "event",
                                                  "path",
                                                  "window",
                                                  "webview",
                                                  "image",
                                                  "menu",
                                                  "resources",
                                                  "tray",
                                                  "navigation-guard",
                                                  "opener",
                                                  "fs",
                                                  "clipboard-manager",
                                                  "dialog",
                                                  "updater"};
  EXPECT_EQ(names, expected);
}

// The lookup needs both names to match exactly. A registered plugin may still lack the command
// asked for, as navigation-guard and updater do here, and the answer is then null.
TEST(RegisteredPlugins, FindsACommandOnlyInItsOwnPlugin) {
  const PluginCommand* listen = find_plugin_command("event", "listen");
  ASSERT_NE(listen, nullptr);
  EXPECT_EQ(listen->name, "listen");
  EXPECT_EQ(find_plugin_command("window", "listen"), nullptr);
  EXPECT_EQ(find_plugin_command("event", "Listen"), nullptr);
  EXPECT_EQ(find_plugin_command("navigation-guard", "listen"), nullptr);
  EXPECT_EQ(find_plugin_command("updater", "check"), nullptr);
}

// A star may stand for nothing, while a question mark takes exactly one character: in "m?in"
// against "min" it uses up the "i", leaving "in" to match "n". The last row ends in a "b" the text
// lacks, so a matcher that goes back into every star tries a great many splits before it can say
// no.
TEST(GlobMatch, MatchesTheWholeText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything", true},
      {"http://*", "http://", true},
      {"http://*", "https://x", false},
      {"http://*", "HTTP://x", false},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace tovrin::shell
