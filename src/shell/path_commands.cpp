// The path plugin: the user's folders (home, Downloads and the other standard ones) and the
// page's path arithmetic.
#include "shell/path_commands.h"

#include <filesystem>

#include <glib.h>

#include "base/error_or.h"
#include "core/args.h"
#include "platform/folders.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

namespace {

// The one spelling in which the commands below answer paths. It works on the text alone: no link
// is followed and nothing need exist, so "a/link/../b/" becomes "a/b" wherever the link leads.
std::string normalized(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  // Only an empty input gets here; "a/.." already normalises to ".".
  if (text.empty()) return ".";
  // "a/b/" and "a/b" name the same folder; the root keeps its slash.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// GLib answers null when the user has no such folder set; the fixed name below the home folder
// then stands in, without a check that it exists. nullopt is left for an unknown home folder.
std::optional<fs::path> special_folder(GUserDirectory which, std::string_view fallback) {
  if (const char* dir = g_get_user_special_dir(which)) return fs::path(dir);
  auto home = platform::profile_folder();
  if (!home) return std::nullopt;
  return *home / std::string(fallback);
}

std::optional<fs::path> app_folder(const char* (*base)(), std::string_view identifier) {
  return fs::path(base()) / std::string(identifier);
}

// Names are matched exactly, case included. nullopt stands both for an unknown name and for a
// folder the system cannot tell, and resolve_directory answers the two with the same error.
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

CommandResult path_answer(std::expected<std::string, std::string> path) { return json(TOVRIN_TRY(std::move(path))); }

CommandResult path_basename(const Request& request) {
  Args args(request);
  auto path = TOVRIN_TRY(args.string("path"));
  auto ext = TOVRIN_TRY(args.optional_string("ext"));
  // The trailing slash has to go first: "/a/b/" would otherwise have an empty file name instead of
  // "b". The root has none either way and fails below.
  std::string name = fs::path(normalized(path)).filename().string();
  if (name.empty() || name == "." || name == "..") return std::unexpected(std::string("Couldn't get the basename"));
  // The ending is cut as plain text and no dot is supplied: "note.md" with ".md" gives "note",
  // with "md" it gives "note.". The strict size test keeps a name that consists of the ending
  // alone, so ".md" with ".md" stays ".md".
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) name.erase(name.size() - ext->size());
  return json(name);
}

CommandResult path_dirname(const Request& request) {
  auto path = TOVRIN_TRY(Args(request).string("path"));
  const fs::path normal(normalized(path));
  // The first test refuses the root, whose parent would be itself; the second refuses a single
  // relative name such as "note.md". "/a" passes both and gives "/".
  if (!normal.has_relative_path() || !normal.has_parent_path()) {
    return std::unexpected(std::string("Couldn't get the parent directory"));
  }
  return path_answer(normal.parent_path().string());
}

CommandResult path_extname(const Request& request) {
  auto path = TOVRIN_TRY(Args(request).string("path"));
  const std::string extension = fs::path(normalized(path)).extension().string();
  // Covers a missing extension and a bare dot: "note" gives an empty text and "note." gives ".". A
  // leading dot starts no extension, so ".profile" fails too, while "a.tar.gz" gives "gz".
  if (extension.size() < 2) return std::unexpected(std::string("Couldn't get the extension of the file"));
  return json(extension.substr(1));
}

CommandResult path_is_absolute(const Request& request) {
  auto path = TOVRIN_TRY(Args(request).string("path"));
  return json(fs::path(path).is_absolute());
}

// The parts joined; resolved against the working folder when `absolute`.
CommandResult joined_paths(const Request& request, bool absolute) {
  auto paths = TOVRIN_TRY(Args(request).strings("paths"));
  fs::path joined;
  // An absolute part discards what was joined before it: "a", "/b", "c" gives "/b/c".
  for (const auto& part : paths) joined /= part;
  if (absolute) {
    std::error_code ec;
    // The overload with an error code turns a failure into the command's answer instead of an
    // exception.
    joined = fs::absolute(joined, ec);
    if (ec) return std::unexpected(ec.message());
  } else if (joined.empty()) {
    return json(".");
  }
  return json(normalized(joined));
}

CommandResult path_join(const Request& request) { return joined_paths(request, false); }
CommandResult path_resolve(const Request& request) { return joined_paths(request, true); }

CommandResult path_normalize(const Request& request) {
  auto path = TOVRIN_TRY(Args(request).string("path"));
  return json(normalized(path));
}

struct PathText {
  std::string_view name;
  CommandResult (*run)(const Request&);
};

// Each function here takes only the request and needs no shell, which lets path_text_command run
// them without a PluginCall.
constexpr PathText kPathText[] = {
    {"basename", path_basename},       {"dirname", path_dirname}, {"extname", path_extname},
    {"is_absolute", path_is_absolute}, {"join", path_join},       {"resolve", path_resolve},
    {"normalize", path_normalize},
};

// The dereference holds only while each kPathCommands entry handled by path_text has an entry of
// the same name in kPathText. A name added to the first table alone would dereference an empty
// optional.
void path_text(PluginCall& call) { call.respond(*path_text_command(call.command, call.request)); }

CommandResult resolve_directory(PluginCall& call) {
  Args args(call.request);
  const auto directory = TOVRIN_TRY(args.string("directory"));
  const auto path = TOVRIN_TRY(args.optional_string("path"));
  auto folder = named_directory(directory, call.shell.context.identifier);
  if (!folder) return std::unexpected("unknown path: no folder named " + directory);
  fs::path resolved = *folder;
  // The joined text is normalised below, so "download" with "a/../b.txt" answers "b.txt" directly
  // inside the Downloads folder.
  if (path && !path->empty()) resolved /= *path;
  return json(normalized(resolved));
}

constexpr PluginCommand kPathCommands[] = {
    {"basename", path_text, "path ext?"}, {"dirname", path_text, "path"},
    {"extname", path_text, "path"},       {"is_absolute", path_text, "path"},
    {"join", path_text, "paths"},         {"resolve", path_text, "paths"},
    {"normalize", path_text, "path"},     {"resolve_directory", answer_now<resolve_directory>, "directory path?"},
};

}  // namespace

// The outer optional tells only whether the name is known. A known command that fails still gives
// a filled optional, with the error inside it.
std::optional<CommandResult> path_text_command(std::string_view command, const Request& request) {
  for (const auto& entry : kPathText) {
    if (entry.name == command) return entry.run(request);
  }
  return std::nullopt;
}

// The result is a span over kPathCommands, not a copy; it stays valid because the table has static
// storage.
PluginCommands path_commands() { return kPathCommands; }

}  // namespace tovrin::shell
