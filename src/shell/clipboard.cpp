// The clipboard plugin: text, and HTML with a plain-text alternative, on the desktop's clipboard;
// and what other programs put there, read as text, HTML or a PNG image (the web view hands a
// paste to page scripts only from some of the targets X programs offer, and an image never).
#include <memory>
#include <vector>

#include "core/args.h"
#include "shell/clipboard_text.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

enum Target : guint { kHtml = 1, kText = 2 };

struct HtmlContent {
  std::string html;
  std::string text;
};

void provide(GtkClipboard*, GtkSelectionData* selection, guint target, gpointer data) {
  auto* content = static_cast<HtmlContent*>(data);
  if (target == kHtml) {
    gtk_selection_data_set(selection, gdk_atom_intern_static_string("text/html"), 8,
                           reinterpret_cast<const guchar*>(content->html.data()),
                           static_cast<gint>(content->html.size()));
  } else {
    gtk_selection_data_set_text(selection, content->text.data(), static_cast<gint>(content->text.size()));
  }
}

void release(GtkClipboard*, gpointer data) { delete static_cast<HtmlContent*>(data); }

GtkClipboard* desktop_clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// A read of text or HTML: first the offered targets, then the contents of the best one.
struct TextRead {
  Responder respond;
  bool html;
};

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer user) {
  std::unique_ptr<TextRead> read(static_cast<TextRead*>(user));
  const gint length = gtk_selection_data_get_length(data);
  if (length < 0) return read->respond(std::unexpected(std::string("The clipboard is empty or holds no text.")));
  const std::string_view bytes(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                               static_cast<std::size_t>(length));
  if (read->html) return read->respond(json(clipboard_html(bytes)));
  // Compound text has an encoding of its own, which GTK knows.
  if (gtk_selection_data_get_data_type(data) == gdk_atom_intern_static_string("COMPOUND_TEXT")) {
    gchar* text = reinterpret_cast<gchar*>(gtk_selection_data_get_text(data));
    read->respond(json(text ? std::string(text) : std::string()));
    return g_free(text);
  }
  read->respond(json(clipboard_text(bytes)));
}

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer user) {
  std::unique_ptr<TextRead> read(static_cast<TextRead*>(user));
  std::vector<std::string> offered;
  for (gint i = 0; i < count; ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    offered.emplace_back(name);
    g_free(name);
  }
  const std::string target(read->html ? html_target(offered) : text_target(offered));
  if (target.empty()) {
    return read->respond(std::unexpected(
        std::string(read->html ? "The clipboard holds no HTML." : "The clipboard is empty or holds no text.")));
  }
  gtk_clipboard_request_contents(clipboard, gdk_atom_intern(target.c_str(), FALSE), on_contents, read.release());
}

void on_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto* respond = static_cast<Responder*>(data);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!pixbuf) {
    (*respond)(std::unexpected(std::string("The clipboard holds no image.")));
  } else if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
    (*respond)(
        std::unexpected(std::string("Could not read the copied image: ") + (error ? error->message : "unknown error")));
    if (error) g_error_free(error);
  } else {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
    (*respond)(json::binary(json::binary_t::container_type(bytes, bytes + size)));
    g_free(buffer);
  }
  delete respond;
}

void read_text(PluginCall& call) {
  gtk_clipboard_request_targets(desktop_clipboard(), on_targets, new TextRead{call.respond, false});
}

void read_html(PluginCall& call) {
  gtk_clipboard_request_targets(desktop_clipboard(), on_targets, new TextRead{call.respond, true});
}

void read_image(PluginCall& call) {
  gtk_clipboard_request_image(desktop_clipboard(), on_image, new Responder(call.respond));
}

void write_text(PluginCall& call) {
  auto text = Args(call.request).string("text");
  if (!text) return call.respond(std::unexpected(text.error()));
  gtk_clipboard_set_text(desktop_clipboard(), text->data(), static_cast<gint>(text->size()));
  gtk_clipboard_set_can_store(desktop_clipboard(), nullptr, 0);
  call.respond(nullptr);
}

void write_html(PluginCall& call) {
  Args args(call.request);
  auto html = args.string("html");
  auto alt = args.optional_string("altText");
  if (!html || !alt) return call.respond(std::unexpected(!html ? html.error() : alt.error()));
  auto* content = new HtmlContent{std::move(*html), alt->value_or("")};
  // Without an alternative, plain-text readers get the markup itself.
  if (!*alt) content->text = content->html;
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
  gtk_target_list_add_text_targets(list, kText);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  const bool owned =
      gtk_clipboard_set_with_data(desktop_clipboard(), targets, static_cast<guint>(count), provide, release, content);
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  if (!owned) {
    delete content;
    return call.respond(std::unexpected(std::string("Could not take the clipboard.")));
  }
  gtk_clipboard_set_can_store(desktop_clipboard(), nullptr, 0);
  call.respond(nullptr);
}

constexpr PluginCommand kClipboardCommands[] = {
    {"read_text", read_text, ""},
    {"read_html", read_html, ""},
    {"read_image", read_image, ""},
    {"write_text", write_text, "text"},
    {"write_html", write_html, "html altText?"},
};

}  // namespace

PluginCommands clipboard_commands() { return kClipboardCommands; }

}  // namespace tovrin::shell
