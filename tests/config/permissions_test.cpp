#include "config/permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tovrin::config {
namespace {

TEST(Permissions, GrantsEachPluginItsCommandsAndNothingElse) {
  const PermissionList list = resolved_permissions();
  std::map<std::string, int> per_plugin;
  for (const auto& [name, grants] : list.allowed) {
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    const auto bar = name.find('|');
    ASSERT_NE(bar, std::string::npos) << name;
    ++per_plugin[name.substr(7, bar - 7)];
  }
  const std::map<std::string, int> expected = {
      {"app", 7},  {"clipboard-manager", 4}, {"dialog", 2}, {"event", 4},     {"fs", 4},   {"image", 5},
      {"menu", 22}, {"opener", 3},           {"path", 8},   {"resources", 1}, {"tray", 11}, {"webview", 5},
      {"window", 32},
  };
  EXPECT_EQ(per_plugin, expected);
  // The 105 of the list, the opener's open_path for a note's image, fs read_dir for walking a
  // folder dropped onto the window (the shell admits it only below such a folder), and the
  // clipboard's read_image for pasting a copied picture.
  EXPECT_EQ(list.allowed.size(), 108u);
  EXPECT_TRUE(list.allowed.contains("plugin:opener|open_path"));
  EXPECT_TRUE(list.denied.empty());
  EXPECT_TRUE(list.command_scopes.empty());
  EXPECT_FALSE(list.app_permissions);
}

TEST(Permissions, EveryGrantIsForTheMainWindowFromTheAppsOwnOrigin) {
  for (const auto& [name, grants] : resolved_permissions().allowed) {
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
  for (const char* name : {"plugin:window|set_title", "plugin:window|show", "plugin:window|create",
                           "plugin:window|set_size", "plugin:webview|create_webview", "plugin:dialog|message",
                           "plugin:dialog|ask", "plugin:dialog|confirm",
                           "plugin:clipboard-manager|clear", "plugin:fs|remove",
                           "plugin:fs|write_file", "plugin:updater|check", "plugin:updater|download_and_install"}) {
    EXPECT_FALSE(allowed.contains(name)) << name;
  }
}

TEST(Permissions, OpenerScopeAdmitsWebMailAndPhoneAddresses) {
  const auto scopes = resolved_permissions().plugin_scopes;
  ASSERT_EQ(scopes.size(), 1u);
  const Scope& opener = scopes.at("opener");
  const std::vector<nlohmann::json> allow = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener.allow, allow);
  EXPECT_TRUE(opener.deny.empty());
}

}  // namespace
}  // namespace tovrin::config
