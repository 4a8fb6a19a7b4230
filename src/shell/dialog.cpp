// The dialog plugin: the native open and save dialogs (GtkFileChooserNative, so a desktop portal
// serves them where one runs). Every file picked or named is added to the files that file access
// and the asset protocol admit for the rest of the run.
#include <cctype>
#include <filesystem>

#include "base/error_or.h"
#include "core/args.h"
#include "platform/folders.h"
#include "shell/dialog_start.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

// Extensions come without their dot, which extension_pattern adds.
struct Filter {
  std::string name;
  std::vector<std::string> extensions;
};

struct DialogOptions {
  std::optional<std::string> title;
  std::vector<Filter> filters;
  bool multiple = false;
  std::optional<std::string> default_path;
};

// One malformed entry fails the whole list, and with it the command.
std::expected<std::vector<Filter>, std::string> read_filters(const json& value) {
  if (!value.is_array()) return std::unexpected(json_values::invalid_type(value, "a sequence"));
  std::vector<Filter> filters;
  for (const auto& entry : value) {
    // The order matters: a const json object may be indexed only by a key it holds, so contains
    // comes before each lookup.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("extensions")) {
      return std::unexpected(std::string("a filter is {name, extensions}"));
    }
    auto extensions = TOVRIN_TRY(json_values::read_string_list(entry["extensions"]));
    filters.push_back({entry["name"].get<std::string>(), std::move(extensions)});
  }
  return filters;
}

std::expected<DialogOptions, std::string> read_options(const Request& request) {
  Args args(request);
  DialogOptions options;
  auto title = TOVRIN_TRY(args.optional_string("title"));
  options.title = title;
  auto filters = TOVRIN_TRY(args.optional<std::vector<Filter>>("filters", read_filters));
  if (filters) options.filters = std::move(*filters);
  auto multiple = TOVRIN_TRY(args.optional<bool>("multiple", json_values::read_bool));
  options.multiple = multiple.value_or(false);
  auto default_path = TOVRIN_TRY(args.optional_string("defaultPath"));
  options.default_path = default_path;
  return options;
}

// "*.md" matching "NOTES.MD" too: extensions are compared without regard to ASCII case.
std::string extension_pattern(const std::string& extension) {
  // Further down the star would be escaped, and the pattern would match only names that end in
  // ".*".
  if (extension == "*") return "*";
  std::string pattern = "*.";
  // Builds a glob letter by letter: "mp3" becomes "*.[mM][pP]3". The casts to unsigned char are
  // needed because isalpha, tolower and toupper are undefined for negative values, which bytes
  // above 127 are where char is signed.
  for (char c : extension) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Glob characters in an extension stand for themselves.
      pattern += '\\';
      pattern += c;
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// What on_response needs once show_dialog has returned. One is allocated for each dialog shown and
// deleted by its response; shell is a reference, so the shell must outlive the dialog.
struct OpenDialog {
  Shell& shell;
  bool save;
  bool multiple;
  Responder respond;
  GtkFileChooserNative* chooser;
};

// Ends the dialog whatever the response: an accepted one answers with what was picked, any other
// with null. The chooser's reference and the OpenDialog are then released, so nothing may use
// either afterwards.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* open = static_cast<OpenDialog*>(data);
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json paths = json::array();
    for (GSList* it = names; it; it = it->next) {
      auto* name = static_cast<char*>(it->data);
      open->shell.picked_files.add(name);
      // The next save dialog that is offered no absolute path starts here, if the folder still
      // exists.
      if (open->save) open->shell.last_save_folder = std::filesystem::path(name).parent_path();
      paths.push_back(name);
      g_free(name);
    }
    g_slist_free(names);
    // With multiple set, one pick is still a list of one. An empty list, as when no pick has a
    // local path, leaves the answer null.
    if (!paths.empty()) answer = open->multiple ? paths : paths[0];
  }
  open->respond(std::move(answer));
  g_object_unref(open->chooser);
  delete open;
}

#ifdef TOVRIN_AUTOMATION
// The test's answer in place of the dialog: a path or a list of paths, or null for a cancel.
json take_answer(Shell& shell, bool save, bool multiple, const json& options, bool& answered) {
  // Tells the two null results apart: false means the real dialog is to be shown, true with null
  // means a cancel.
  answered = false;
  if (!shell.automation) return nullptr;
  auto queued = shell.hooks.take_dialog_answer({{"kind", save ? "save" : "open"}, {"options", options}});
  if (!queued) return nullptr;
  answered = true;
  json paths = queued->is_string() ? json::array({*queued}) : queued->is_array() ? *queued : json::array();
  for (const auto& path : paths) shell.picked_files.add(path.get<std::string>());
  if (paths.empty()) return nullptr;
  return multiple && !save ? paths : paths[0];
}
#endif

// Returns as soon as the dialog has been asked to show; the reply comes later from on_response.
// Bad options are answered at once.
void show_dialog(PluginCall& call, bool save) {
  auto options = read_options(call.request);
  if (!options) return call.respond(std::unexpected(options.error()));
  // A save names one file, so its answer is a single path even when several were asked for.
  const bool multiple = options->multiple && !save;
#ifdef TOVRIN_AUTOMATION
  bool answered = false;
  json answer = take_answer(call.shell, save, multiple, call.request.args, answered);
  if (answered) return call.respond(std::move(answer));
#endif
  GtkMainWindow* main = call.shell.window.load();
  const DialogStart start = dialog_start(save, options->title, options->default_path, call.shell.last_save_folder,
                                         platform::known_documents_folder());
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(start.title.c_str(), main ? main->window() : nullptr,
                                  save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(files, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  for (const auto& filter : options->filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
    }
    // The chooser takes over the filter's floating reference, so there is nothing to release here.
    gtk_file_chooser_add_filter(files, gtk_filter);
  }
  if (start.folder) gtk_file_chooser_set_current_folder(files, start.folder->c_str());
  // GTK takes a current name only in a save dialog, and dialog_start gives one only then.
  if (start.name) gtk_file_chooser_set_current_name(files, start.name->c_str());
  if (start.file) gtk_file_chooser_set_filename(files, start.file->c_str());
  auto* open = new OpenDialog{call.shell, save, multiple, call.respond, chooser};
  // Connected before the dialog is shown, since the response is what answers the call and frees
  // open.
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), open);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void open_dialog(PluginCall& call) { show_dialog(call, false); }
void save_dialog(PluginCall& call) { show_dialog(call, true); }

constexpr PluginCommand kDialogCommands[] = {
    {"open", open_dialog, "title? filters? multiple? defaultPath?"},
    {"save", save_dialog, "title? filters? multiple? defaultPath?"},
};

}  // namespace

PluginCommands dialog_commands() { return kDialogCommands; }

}  // namespace tovrin::shell
