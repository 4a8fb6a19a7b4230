#pragma once
// The permission list compiled into the context: which shell and plugin commands ("plugin:NAME|CMD")
// the page may call, from which window and which origin, and the scopes handed to the plugins.
// Built once with the context and never changed at run time.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <optional>

namespace tovrin::config {

// Local: requests from the app's own origin only. Remote: from pages under the URL patterns.
enum class ExecutionContext { Local, Remote };

struct Grant {
  std::vector<std::string> windows;   // glob patterns over the window label
  std::vector<std::string> webviews;  // glob patterns over the web view label
  std::optional<std::string> scope_key;
  ExecutionContext context = ExecutionContext::Local;
  std::vector<std::string> remote_urls;  // for a remote context only
};

struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct PermissionList {
  // Full command name ("plugin:window|minimize") to its grants.
  std::map<std::string, std::vector<Grant>> allowed;
  std::map<std::string, std::vector<Grant>> denied;
  std::map<std::string, Scope> command_scopes;
  // Plugin name to the scope every command of that plugin receives.
  std::map<std::string, Scope> plugin_scopes;
  // The app's own commands go to the dispatcher unchecked.
  bool app_permissions = false;
};

PermissionList resolved_permissions();

}  // namespace tovrin::config
