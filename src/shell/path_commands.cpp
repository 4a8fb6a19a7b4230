// The path plugin: the user's folders (home, Downloads and the other standard ones) and the
// page's path arithmetic.
#include "shell/path_commands.h"

#include <filesystem>

#include <glib.h>

#include "core/args.h"
#include "platform/folders.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

namespace {

std::string normalized(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  if (text.empty()) return ".";
  // "a/b/" and "a/b" name the same folder; the root keeps its slash.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::optional<fs::path> special_folder(GUserDirectory which, std::string_view fallback) {
  if (const char* dir = g_get_user_special_dir(which)) return fs::path(dir);
  auto home = platform::profile_folder();
  if (!home) return std::nullopt;
  return *home / std::string(fallback);
}

std::optional<fs::path> app_folder(const char* (*base)(), std::string_view identifier) {
  return fs::path(base()) / std::string(identifier);
}

std::optional<fs::path> named_directory(std::string_view name, std::string_view identifier) {
  if (name == "home") return platform::profile_folder();
  if (name == "desktop") return special_folder(G_USER_DIRECTORY_DESKTOP, "Desktop");
  if (name == "document") return platform::known_documents_folder();
  if (name == "download") return special_folder(G_USER_DIRECTORY_DOWNLOAD, "Downloads");
  if (name == "picture") return special_folder(G_USER_DIRECTORY_PICTURES, "Pictures");
  if (name == "audio") return special_folder(G_USER_DIRECTORY_MUSIC, "Music");
  if (name == "video") return special_folder(G_USER_DIRECTORY_VIDEOS, "Videos");
  if (name == "temp") return fs::temp_directory_path();
  if (name == "cache") return fs::path(g_get_user_cache_dir());
  if (name == "config") return fs::path(g_get_user_config_dir());
  if (name == "data") return platform::local_app_data_folder();
  if (name == "appCache") return app_folder(g_get_user_cache_dir, identifier);
  if (name == "appConfig") return app_folder(g_get_user_config_dir, identifier);
  if (name == "appData") {
    auto data = platform::local_app_data_folder();
    if (!data) return std::nullopt;
    return *data / std::string(identifier);
  }
  return std::nullopt;
}

CommandResult path_answer(std::expected<std::string, std::string> path) {
  if (!path) return std::unexpected(path.error());
  return json(std::move(*path));
}

}  // namespace

std::optional<CommandResult> path_text_command(std::string_view command, const Request& request) {
  Args args(request);
  if (command == "basename") {
    auto path = args.string("path");
    auto ext = args.optional_string("ext");
    if (!path || !ext) return CommandResult(std::unexpected(!path ? path.error() : ext.error()));
    std::string name = fs::path(normalized(*path)).filename().string();
    if (name.empty() || name == "." || name == "..") return CommandResult(std::unexpected(std::string("Couldn't get the basename")));
    if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext)) {
      name.erase(name.size() - (*ext)->size());
    }
    return CommandResult(json(name));
  }
  if (command == "dirname") {
    auto path = args.string("path");
    if (!path) return CommandResult(std::unexpected(path.error()));
    const fs::path normal(normalized(*path));
    if (!normal.has_relative_path() || !normal.has_parent_path()) {
      return CommandResult(std::unexpected(std::string("Couldn't get the parent directory")));
    }
    return path_answer(normal.parent_path().string());
  }
  if (command == "extname") {
    auto path = args.string("path");
    if (!path) return CommandResult(std::unexpected(path.error()));
    const std::string extension = fs::path(normalized(*path)).extension().string();
    if (extension.size() < 2) return CommandResult(std::unexpected(std::string("Couldn't get the extension of the file")));
    return CommandResult(json(extension.substr(1)));
  }
  if (command == "is_absolute") {
    auto path = args.string("path");
    if (!path) return CommandResult(std::unexpected(path.error()));
    return CommandResult(json(fs::path(*path).is_absolute()));
  }
  if (command == "join" || command == "resolve") {
    auto paths = args.strings("paths");
    if (!paths) return CommandResult(std::unexpected(paths.error()));
    fs::path joined;
    for (const auto& part : *paths) joined /= part;
    if (command == "resolve") {
      std::error_code ec;
      joined = fs::absolute(joined, ec);
      if (ec) return CommandResult(std::unexpected(ec.message()));
    } else if (joined.empty()) {
      return CommandResult(json("."));
    }
    return CommandResult(json(normalized(joined)));
  }
  if (command == "normalize") {
    auto path = args.string("path");
    if (!path) return CommandResult(std::unexpected(path.error()));
    return CommandResult(json(normalized(*path)));
  }
  return std::nullopt;
}

void handle_path(PluginCall& call) {
  if (auto answer = path_text_command(call.command, call.request)) return call.respond(std::move(*answer));
  if (call.command == "resolve_directory") {
    Args args(call.request);
    auto directory = args.string("directory");
    auto path = args.optional_string("path");
    if (!directory || !path) return call.respond(std::unexpected(!directory ? directory.error() : path.error()));
    auto folder = named_directory(*directory, call.shell.context.identifier);
    if (!folder) return call.respond(std::unexpected("unknown path: no folder named " + *directory));
    fs::path resolved = *folder;
    if (*path && !(*path)->empty()) resolved /= **path;
    return call.respond(json(normalized(resolved)));
  }
  call.respond(std::unexpected(unknown_plugin_command(call.request.name)));
}

}  // namespace tovrin::shell
