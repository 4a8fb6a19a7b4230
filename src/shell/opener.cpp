#include "shell/opener.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include "base/error_or.h"
#include "core/args.h"
#include "core/image_types.h"
#include "note_library/image_assets.h"
#include "notes_folder/notes_folder.h"
#include "platform/folders.h"
#include "shell/asset_protocol.h"
#include "shell/permission_check.h"
#include "shell/picture_copy.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

namespace {

bool any_url_matches(const std::vector<nlohmann::json>& entries, std::string_view url) {
  for (const auto& entry : entries) {
    if (entry.is_object() && entry.contains("url") && entry["url"].is_string() &&
        glob_match(entry["url"].get_ref<const std::string&>(), url)) {
      return true;
    }
  }
  return false;
}

bool image_extension(const fs::path& file) {
  const std::string extension = file.extension().string();
  return extension.size() >= 2 && image_media_type(std::string_view(extension).substr(1));
}

// The form the asset check reads: a percent-encoded request path.
std::string as_request_path(std::string_view path) {
  std::string out = "/";
  for (char c : path) {
    if (c == '%') out += "%25";
    else if (c == '?') out += "%3F";
    else if (c == '#') out += "%23";
    else out += c;
  }
  return out;
}

std::string refusal(std::string_view what, std::string_view target, const std::optional<std::string>& program) {
  return program ? fmt::format("Not allowed to open {} {} with {}", what, target, *program)
                 : fmt::format("Not allowed to open {} {}", what, target);
}

bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (const auto& part : folder.lexically_normal()) {
    if (part.empty()) continue;  // the empty last part of a folder written with a final "/"
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

// The folders whose note files may be shown: the notes folder, as each of its two lookups finds it.
std::vector<fs::path> notes_folders() {
  std::vector<fs::path> out;
  if (auto notes = notes_folder::notes_folder()) out.push_back(*notes);
  if (auto notes = notes_folder::known_documents_notes_folder()) out.push_back(*notes);
  return out;
}

// Shows each file selected in the file manager (the desktop's FileManager1 service); where no such
// service answers, opens the folder that holds it.
std::expected<void, std::string> reveal(Host& host, const std::vector<std::string>& paths) {
  std::vector<std::string> uris;
  for (const auto& path : paths) {
    std::error_code ec;
    if (!fs::path(path).is_absolute() || !fs::exists(path, ec)) {
      return std::unexpected(fmt::format("Could not show {}: it does not exist", path));
    }
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return std::unexpected(fmt::format("Could not show {}: not a valid path", path));
    uris.emplace_back(uri);
    g_free(uri);
  }
  GError* error = nullptr;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& uri : uris) g_variant_builder_add(&items, "s", uri.c_str());
    GVariant* shown =
        g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
    g_object_unref(bus);
    if (shown) {
      g_variant_unref(shown);
      return {};
    }
    g_clear_error(&error);
  }
  for (const auto& path : paths) {
    if (auto opened = host.open_with_system(fs::path(path).parent_path().string()); !opened) {
      return std::unexpected(fmt::format("Could not show {}: {}", path, opened.error()));
    }
  }
  return {};
}

}  // namespace

bool opener_url_allowed(const config::Scope& scope, std::string_view url, bool names_program) {
  if (names_program) return false;
  return any_url_matches(scope.allow, url) && !any_url_matches(scope.deny, url);
}

std::optional<fs::path> openable_image(std::string_view path, const std::vector<std::string>& asset_scope,
                                       const fs::path& documents) {
  auto file = scoped_asset_file(as_request_path(path), asset_scope, documents);
  if (!file || !image_extension(file->path)) return std::nullopt;
  return file->path;
}

std::optional<fs::path> revealable_path(std::string_view path, const std::vector<fs::path>& notes_folders) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  const fs::path normal = fs::path(path).lexically_normal();
  if (!normal.is_absolute() || normal.extension() != ".md") return std::nullopt;
  // Inside by its name and where its links lead: a link in the notes folder to another folder
  // does not open that folder's files to the page.
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(normal, ec);
  for (const auto& folder : notes_folders) {
    std::error_code folder_ec;
    const fs::path real_folder = fs::weakly_canonical(folder, folder_ec);
    if (!ec && !folder_ec && inside(normal, folder) && inside(resolved, real_folder)) return normal;
  }
  return std::nullopt;
}

namespace {

CommandResult opened_answer(std::expected<void, std::string> opened) {
  TOVRIN_TRY(std::move(opened));
  return json(nullptr);
}

CommandResult open_url(PluginCall& call) {
  Args args(call.request);
  const auto url = TOVRIN_TRY(args.string("url"));
  const auto program = TOVRIN_TRY(args.optional_string("with"));
  static const config::Scope kNoScope;
  if (!opener_url_allowed(call.scope ? *call.scope : kNoScope, url, program.has_value())) {
    return std::unexpected(refusal("url", url, program));
  }
  return opened_answer(call.shell.host.open_with_system(url));
}

// A note's picture, named by its reference: the page never names the file itself, and what the
// reference resolves to opens only while it is an image file inside the notes folder's pictures
// once links are followed.
CommandResult open_image_asset(PluginCall& call) {
  Args args(call.request);
  const auto ref = TOVRIN_TRY(args.string("assetRef"));
  const auto program = TOVRIN_TRY(args.optional_string("with"));
  const auto stored = note_library::image_asset_file(ref);
  const auto documents = platform::known_documents_folder();
  const auto file = stored && documents && !program
                        ? openable_image(stored->string(), call.shell.context.asset_protocol_scope, *documents)
                        : std::nullopt;
  if (!file) return std::unexpected(refusal("picture", ref, program));
  return opened_answer(call.shell.host.open_with_system(file->string()));
}

// A picture held in the note itself, sent as the request's bytes: the image program is handed a
// private copy of it (picture_copy.h). Only the picture types an image program shows are copied,
// by their bytes; the page names no file.
Started open_picture_copy(PluginCall& call) {
  if (!call.request.raw) return std::unexpected(std::string("open_picture_copy takes the picture as the request body"));
  const auto& bytes = call.request.raw->bytes;
  if (bytes.size() > kMostPictureCopyBytes || !picture_copy_extension(bytes)) {
    return std::unexpected(std::string("Not allowed to open this picture"));
  }
  call.shell.pool.submit([&host = call.shell.host, bytes, respond = call.respond] {
    auto folder = picture_copies_folder(g_get_user_runtime_dir());
    auto copy = folder ? write_picture_copy(*folder, bytes) : std::unexpected(folder.error());
    if (!copy) return respond(std::unexpected(fmt::format("Could not open the picture: {}", copy.error())));
    respond(opened_answer(host.open_with_system(copy->string())));
  });
  return {};
}

CommandResult reveal_item_in_dir(PluginCall& call) {
  Args args(call.request);
  const auto paths = TOVRIN_TRY(args.optional<std::vector<std::string>>("paths", json_values::read_string_list));
  if (!paths || paths->empty()) return std::unexpected(args.missing("paths"));
  const auto folders = notes_folders();
  std::vector<std::string> shown_paths;
  for (const auto& path : *paths) {
    auto admitted = revealable_path(path, folders);
    if (!admitted) return std::unexpected(fmt::format("Not allowed to show {}", path));
    shown_paths.push_back(admitted->string());
  }
  return opened_answer(reveal(call.shell.host, shown_paths));
}

constexpr PluginCommand kOpenerCommands[] = {
    {"open_url", answer_now<open_url>, "url with?"},
    {"open_image_asset", answer_now<open_image_asset>, "assetRef with?"},
    {"open_picture_copy", answer_later<open_picture_copy>, ""},
    {"reveal_item_in_dir", answer_now<reveal_item_in_dir>, "paths"},
};

}  // namespace

PluginCommands opener_commands() { return kOpenerCommands; }

}  // namespace tovrin::shell
