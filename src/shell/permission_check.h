#pragma once
// The check of every "plugin:" call against the compiled permission list. Names without the
// prefix are the app's own commands and are not checked here.
#include <expected>
#include <string>
#include <string_view>

#include "config/permissions.h"

namespace tovrin::shell {

inline constexpr std::string_view kPluginPrefix = "plugin:";

// Who is calling: the labels of the calling window and its web view, and whether the page is
// served from the app's own origin.
struct CallOrigin {
  std::string_view window;
  std::string_view webview;
  bool local = false;
};

// What an accepted call hands to its plugin; null where the list gives none.
struct CallScopes {
  const config::Scope* plugin = nullptr;
  const config::Scope* command = nullptr;
};

bool is_plugin_command(std::string_view name);

// The plugin and command parts of "plugin:NAME|CMD"; false when the name is not of that form.
bool split_plugin_command(std::string_view name, std::string_view& plugin, std::string_view& command);

// Accepts the call when one of the command's grants matches the caller, else answers
// "Command {name} not allowed by ACL".
std::expected<CallScopes, std::string> check_plugin_call(const config::PermissionList& list, std::string_view name,
                                                         const CallOrigin& origin);

// Glob over the whole text: "*" any run of characters, "?" any one character; case-sensitive.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace tovrin::shell
