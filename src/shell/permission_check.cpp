/*
 * Decides whether a page's call may reach a plugin command and which scopes go with it. The name
 * is split first, then a matching denied grant refuses the call, and only then is an allowed grant
 * looked for. No state is kept; the scopes answered are pointers into the permission list, which
 * must outlive them.
 */
#include "shell/permission_check.h"

#include <fmt/format.h>

namespace tovrin::shell {

namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  for (const auto& pattern : patterns) {
    if (glob_match(pattern, text)) return true;
  }
  return false;
}

bool grant_matches(const config::Grant& grant, const CallOrigin& origin) {
  // One matching label is enough: a grant that names the window covers a web view in it whose own
  // label matches nothing.
  if (!any_matches(grant.windows, origin.window) && !any_matches(grant.webviews, origin.webview)) return false;
  // Remote pages are never the app's own page; the list grants them nothing.
  return grant.context == config::ExecutionContext::Local && origin.local;
}

// Grants are keyed by the full "plugin:NAME|CMD" text. The first match in list order wins, and its
// scope key is the one used.
const config::Grant* find_grant(const std::map<std::string, std::vector<config::Grant>>& grants, std::string_view name,
                                const CallOrigin& origin) {
  auto it = grants.find(std::string(name));
  if (it == grants.end()) return nullptr;
  for (const auto& grant : it->second) {
    if (grant_matches(grant, origin)) return &grant;
  }
  return nullptr;
}

}  // namespace

bool is_plugin_command(std::string_view name) { return name.starts_with(kPluginPrefix); }

bool split_plugin_command(std::string_view name, std::string_view& plugin, std::string_view& command) {
  if (!is_plugin_command(name)) return false;
  auto rest = name.substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  // Both parts must be non-empty, so "plugin:|x" and "plugin:fs|" fail. Only the first bar splits:
  // "plugin:fs|a|b" gives "fs" and "a|b". The outputs are views into `name` and stay untouched on
  // failure.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return false;
  plugin = rest.substr(0, bar);
  command = rest.substr(bar + 1);
  return true;
}

std::expected<CallScopes, std::string> check_plugin_call(const config::PermissionList& list, std::string_view name,
                                                         const CallOrigin& origin) {
  const std::string refused = fmt::format("Command {} not allowed by ACL", name);
  std::string_view plugin, command;
  if (!split_plugin_command(name, plugin, command)) return std::unexpected(refused);
  // Asked before the allowed grants, so a denial wins over them.
  if (find_grant(list.denied, name, origin)) return std::unexpected(refused);
  const config::Grant* grant = find_grant(list.allowed, name, origin);
  if (!grant) return std::unexpected(refused);
  CallScopes scopes;
  if (auto it = list.plugin_scopes.find(std::string(plugin)); it != list.plugin_scopes.end())
    scopes.plugin = &it->second;
  if (grant->scope_key) {
    if (auto it = list.command_scopes.find(*grant->scope_key); it != list.command_scopes.end()) {
      scopes.command = &it->second;
    }
  }
  return scopes;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matching with one back-tracking point: linear in practice, never exponential.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // Lets the latest star take one more character and retries what follows it. With "*.md" on
      // "a.md.md" the pattern is used up at the first ".md", so the star grows until the last one
      // fits.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // With the text used up only stars may remain: "a*" matches "a", "a?" does not.
  return p == pattern.size();
}

}  // namespace tovrin::shell
