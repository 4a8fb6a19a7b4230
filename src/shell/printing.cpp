#include "shell/printing.h"

#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include "base/utf8.h"
#include "core/args.h"
#include "platform/folders.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

constexpr std::size_t kLongestJobName = 80;

// One print under way, from the dialog to the end of the job. The page's call is answered once:
// when the job has been handed to the printer, when it fails, or when the dialog is cancelled.
struct Printing {
  Responder respond;
  WebKitPrintOperation* operation;
  bool answered = false;

  void answer(CommandResult result) {
    if (answered) return;
    answered = true;
    respond(std::move(result));
  }

  ~Printing() {
    g_signal_handlers_disconnect_by_data(operation, this);
    g_object_unref(operation);
  }
};

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  static_cast<Printing*>(data)->answer(std::unexpected(std::string("Printing failed: ") + error->message));
}

// Comes after "failed" too: the end of the operation either way.
void on_finished(WebKitPrintOperation*, gpointer data) {
  auto* printing = static_cast<Printing*>(data);
  printing->answer(json(true));
  delete printing;
}

// Prints with `settings` from the main loop, once the call that asked has returned: the web
// process draws the pages meanwhile, and nothing here waits for it.
void start_printing(Printing* printing, GtkPrintSettings* settings, GtkPageSetup* page_setup) {
  webkit_print_operation_set_print_settings(printing->operation, settings);
  if (page_setup) webkit_print_operation_set_page_setup(printing->operation, page_setup);
  g_signal_connect(printing->operation, "failed", G_CALLBACK(on_failed), printing);
  g_signal_connect(printing->operation, "finished", G_CALLBACK(on_finished), printing);
  g_idle_add_once([](gpointer data) { webkit_print_operation_print(static_cast<Printing*>(data)->operation); },
                  printing);
}

void on_dialog_response(GtkDialog* dialog, int response, gpointer data) {
  auto* printing = static_cast<Printing*>(data);
  if (response == GTK_RESPONSE_OK) {
    GtkPrintUnixDialog* chosen = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(chosen);
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chosen))
      gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    start_printing(printing, settings, gtk_print_unix_dialog_get_page_setup(chosen));
    g_object_unref(settings);
  } else {
    printing->answer(json(false));
    delete printing;
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The system's print dialog over the window, not modal to the main loop: the page goes on drawing
// while it is open, and its answer arrives through "response".
void show_dialog(Printing* printing, GtkWindow* parent, GtkPrintSettings* settings, const std::string& title) {
  GtkWidget* dialog = gtk_print_unix_dialog_new(title.c_str(), parent);
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_settings(print_dialog, settings);
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      print_dialog,
      GtkPrintCapabilities(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                           GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_COPIES |
                           GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), printing);
  gtk_widget_show(dialog);
}

}  // namespace

std::string print_job_name(std::string_view title) {
  std::string name;
  std::size_t characters = 0;
  base::for_each_code_point(title, [&](char32_t c) {
    if (characters >= kLongestJobName) return;
    const bool unsafe = c < 0x20 || c == 0x7f || c == '/' || c == '\\';
    base::append_utf8(name, unsafe ? U' ' : c);
    ++characters;
  });
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "Tovrin note";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

void print_page(PluginCall& call) {
  GtkMainWindow* main = call.shell.window.load();
  if (!main) return call.respond(std::unexpected(std::string("webview not found")));
  // The title comes with the call: the page's own title reaches this process only later.
  const auto title = Args(call.request).optional_string("title");
  if (!title) return call.respond(std::unexpected(title.error()));
  const std::string name = print_job_name(title->value_or(""));
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, name.c_str());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  // "Print to File" proposes the Documents folder rather than wherever the program was started.
  if (const auto documents = platform::known_documents_folder())
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, documents->c_str());
  std::optional<json> answer;
#ifdef TOVRIN_AUTOMATION
  if (call.shell.automation)
    answer = call.shell.hooks.take_dialog_answer({{"kind", "print"}, {"options", {{"title", name}}}});
#endif
  if (answer && !answer->is_string()) {
    g_object_unref(settings);
    return call.respond(json(false));  // the dialog was cancelled
  }
  // The button clicked for this keeps its tooltip up otherwise: the pointer moves on over the dialog,
  // which the view never hears of.
  main->hide_tooltip();
  auto* printing = new Printing{call.respond, webkit_print_operation_new(main->view())};
  if (answer) {
    // The answer stands for the user choosing "Print to File" with that path in the dialog.
    GFile* file = g_file_new_for_path(answer->get<std::string>().c_str());
    char* uri = g_file_get_uri(file);
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    g_object_unref(file);
    start_printing(printing, settings, nullptr);
  } else {
    show_dialog(printing, main->window(), settings, name);
  }
  g_object_unref(settings);
}

}  // namespace tovrin::shell
