/*
 * Holds the resolved permission list against the shell's plugin tables and against a fixed shape.
 * The commands granted must be the commands handled, a grant serves only the main window in the
 * local context, and some named commands must stay ungranted. Each test resolves the list for
 * itself.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "shell/plugins.h"

namespace tovrin::config {
namespace {

// The list and the shell's plugin tables name the same commands: a grant without a handler would
// let the page reach "not found", a handler without a grant is dead code the page cannot reach.
TEST(Permissions, EveryGrantHasAHandlerAndEveryHandlerAGrant) {
  const PermissionList list = resolved_permissions();
  std::set<std::string> handled;
  for (const auto& plugin : shell::registered_plugins()) {
    for (const auto& command : plugin.commands) {
      const std::string name = "plugin:" + std::string(plugin.name) + "|" + std::string(command.name);
      // insert gives false in second for a name already held; the set alone would hide a command
      // listed twice.
      EXPECT_TRUE(handled.insert(name).second) << name << " is in its plugin's table twice";
      EXPECT_NE(command.handle, nullptr) << name;
    }
  }
  std::set<std::string> granted;
  for (const auto& [name, grants] : list.allowed) granted.insert(name);
  std::vector<std::string> unhandled, ungranted;
  // set_difference needs sorted input, which std::set gives. Run both ways, it names the commands
  // that differ on each side.
  std::ranges::set_difference(granted, handled, std::back_inserter(unhandled));
  std::ranges::set_difference(handled, granted, std::back_inserter(ungranted));
  EXPECT_EQ(unhandled, std::vector<std::string>{}) << "granted, but no plugin answers them";
  EXPECT_EQ(ungranted, std::vector<std::string>{}) << "answered, but never granted";
  EXPECT_TRUE(list.denied.empty());
  EXPECT_TRUE(list.command_scopes.empty());
  EXPECT_FALSE(list.app_permissions);
}

TEST(Permissions, EveryGrantIsForTheMainWindowFromTheAppsOwnOrigin) {
  for (const auto& [name, grants] : resolved_permissions().allowed) {
    // An ASSERT, because grants[0] is read next and an empty list has no first grant.
    ASSERT_EQ(grants.size(), 1u) << name;
    const Grant& grant = grants[0];
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"}) << name;
    EXPECT_TRUE(grant.webviews.empty()) << name;
    EXPECT_FALSE(grant.scope_key) << name;
    EXPECT_EQ(grant.context, ExecutionContext::Local) << name;
    EXPECT_TRUE(grant.remote_urls.empty()) << name;
  }
}

TEST(Permissions, LeavesOutWhatThePageMustNotReach) {
  const auto allowed = resolved_permissions().allowed;
  for (const char* name :
       {"plugin:window|set_title", "plugin:window|show", "plugin:window|create", "plugin:window|set_size",
        "plugin:webview|create_webview", "plugin:dialog|message", "plugin:dialog|ask", "plugin:dialog|confirm",
        "plugin:clipboard-manager|clear", "plugin:fs|remove", "plugin:fs|write_file", "plugin:updater|check",
        "plugin:updater|download_and_install", "plugin:opener|open_path"}) {
    // A command is kept out by its absence from the allowed list; the first test requires the
    // denied list to be empty.
    EXPECT_FALSE(allowed.contains(name)) << name;
  }
}

TEST(Permissions, OpenerScopeAdmitsWebMailAndPhoneAddresses) {
  const auto scopes = resolved_permissions().plugin_scopes;
  ASSERT_EQ(scopes.size(), 1u);
  const Scope& opener = scopes.at("opener");
  const std::vector<nlohmann::json> allow = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  // The comparison is of whole lists, so an extra pattern or another order fails as well.
  EXPECT_EQ(opener.allow, allow);
  EXPECT_TRUE(opener.deny.empty());
}

}  // namespace
}  // namespace tovrin::config
