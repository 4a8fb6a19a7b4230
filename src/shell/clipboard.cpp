// The clipboard plugin: text, and HTML with a plain-text alternative (and the note's pictures as
// PNG, inline in the HTML and on their own), on the desktop's clipboard;
// and what other programs put there, read as text, HTML or a PNG image (the web view hands a
// paste to page scripts only from some of the targets X programs offer, and an image never), each
// refused once it is larger than a note or a picture takes.
#include <gdk/gdkx.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/error_or.h"
#include "core/args.h"
#include "note_library/file_io.h"
#include "note_library/image_assets.h"
#include "note_library/image_size.h"
#include "platform/folders.h"
#include "shell/asset_protocol.h"
#include "shell/clipboard_text.h"
#include "shell/opener.h"
#include "shell/plugins.h"
#include "shell/selection_read.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

enum Target : guint { kHtml = 1, kText = 2, kPng = 3 };

// What the shell offers on the clipboard: text, with HTML and a picture when it has them.
struct Copied {
  std::string html;
  std::string text;
  // The first picture, for programs that take an image.
  std::string png;
};

bool is_utf8_plain_target(GdkAtom target) {
  return target == gdk_atom_intern_static_string("text/plain") ||
         target == gdk_atom_intern_static_string("text/plain;charset=utf-8");
}

void provide(GtkClipboard*, GtkSelectionData* selection, guint target, gpointer data) {
  auto* content = static_cast<Copied*>(data);
  if (target == kPng) {
    gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8,
                           reinterpret_cast<const guchar*>(content->png.data()),
                           static_cast<gint>(content->png.size()));
  } else if (target == kHtml) {
    gtk_selection_data_set(selection, gdk_atom_intern_static_string("text/html"), 8,
                           reinterpret_cast<const guchar*>(content->html.data()),
                           static_cast<gint>(content->html.size()));
  } else if (const GdkAtom as = gtk_selection_data_get_target(selection); is_utf8_plain_target(as)) {
    // GTK would give these ASCII with the rest as "\u00e9" escapes, its line ends as CR LF; Linux
    // programs read text/plain as UTF-8 with LF.
    gtk_selection_data_set(selection, as, 8, reinterpret_cast<const guchar*>(content->text.data()),
                           static_cast<gint>(content->text.size()));
  } else {
    gtk_selection_data_set_text(selection, content->text.data(), static_cast<gint>(content->text.size()));
  }
}

void release(GtkClipboard*, gpointer data) { delete static_cast<Copied*>(data); }

GtkClipboard* desktop_clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Reads `target` within `cap` bytes: on X through our own reader, which learns the size before
// the bytes come; elsewhere (Wayland) through GTK, which takes the whole before anything is checked.
void read_target(GtkClipboard* clipboard, GdkAtom target, std::size_t cap, SelectionDone done) {
  GdkDisplay* display = gtk_clipboard_get_display(clipboard);
  if (GDK_IS_X11_DISPLAY(display)) return read_selection(display, target, cap, std::move(done));
  auto* pending = new SelectionDone(std::move(done));
  gtk_clipboard_request_contents(
      clipboard, target,
      +[](GtkClipboard*, GtkSelectionData* data, gpointer user) {
        std::unique_ptr<SelectionDone> done(static_cast<SelectionDone*>(user));
        const gint length = gtk_selection_data_get_length(data);
        const guchar* bytes = gtk_selection_data_get_data(data);
        if (length < 0 || !bytes) return (*done)(std::unexpected(SelectionFailure::Empty));
        (*done)(SelectionBytes{std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)),
                               gtk_selection_data_get_data_type(data), gtk_selection_data_get_format(data)});
      },
      pending);
}

constexpr const char* kNoText = "The clipboard is empty or holds no text.";
constexpr const char* kNoHtml = "The clipboard holds no HTML.";
constexpr const char* kTextTooLarge = "The copied text is too large to paste: a note holds at most 256 MB of text.";
constexpr const char* kNoImage = "The clipboard holds no image.";
constexpr const char* kImageTooLarge =
    "The copied picture is too large to paste: pictures of up to 50 MB can be added.";

// What a read of text or HTML gives: its text, or the words saying why there is none.
using TextDone = std::function<void(std::expected<std::string, std::string>)>;

// A read of text or HTML: first the offered targets, then the contents of the best one.
struct TextRead {
  TextDone done;
  bool html;
};

// A text target's bytes as UTF-8. Compound text has an encoding of its own, which GDK knows; the
// others are read as clipboard_text reads them, whatever type their owner gave them.
std::string text_of(GdkDisplay* display, const SelectionBytes& got) {
  if (got.type != gdk_atom_intern_static_string("COMPOUND_TEXT")) return clipboard_text(got.bytes);
  gchar** list = nullptr;
  const gint count = gdk_text_property_to_utf8_list_for_display(display, got.type, got.format,
                                                                reinterpret_cast<const guchar*>(got.bytes.data()),
                                                                static_cast<gint>(got.bytes.size()), &list);
  std::string text = count > 0 && list[0] ? std::string(list[0]) : std::string();
  g_strfreev(list);
  return text;
}

void on_contents(GdkDisplay* display, const TextRead& read, std::expected<SelectionBytes, SelectionFailure> got) {
  if (!got) {
    if (got.error() == SelectionFailure::TooLarge) return read.done(std::unexpected(std::string(kTextTooLarge)));
    return read.done(std::unexpected(std::string(kNoText)));
  }
  read.done(read.html ? clipboard_html(got->bytes) : text_of(display, *got));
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
  if (target.empty()) return read->done(std::unexpected(std::string(read->html ? kNoHtml : kNoText)));
  GdkDisplay* display = gtk_clipboard_get_display(clipboard);
  read_target(clipboard, gdk_atom_intern(target.c_str(), FALSE), note_library::kMaxNoteBytes,
              [display, read = std::shared_ptr<TextRead>(std::move(read))](auto got) {
                on_contents(display, *read, std::move(got));
              });
}

void read_clipboard_text(GtkClipboard* clipboard, bool html, TextDone done) {
  gtk_clipboard_request_targets(clipboard, on_targets, new TextRead{std::move(done), html});
}

TextDone answering(Responder respond) {
  return [respond = std::move(respond)](std::expected<std::string, std::string> got) {
    respond(got ? CommandResult(json(std::move(*got))) : std::unexpected(std::move(got).error()));
  };
}

// Another type than PNG decoded and written as PNG. The decoder tells the size before it decodes
// a pixel, and the bytes go to it in pieces, so one declaring too many pixels is left undecoded.
CommandResult png_of(std::span<const std::uint8_t> bytes) {
  struct Sized {
    std::optional<std::string> refused;
  } sized;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader*, gint width, gint height, gpointer s) {
                     static_cast<Sized*>(s)->refused = note_library::too_many_pixels(note_library::PixelSize{
                         static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)});
                   }),
                   &sized);
  GError* error = nullptr;
  constexpr std::size_t kPiece = 64 * 1024;
  bool written = true;
  for (std::size_t at = 0; at < bytes.size() && written && !sized.refused; at += kPiece) {
    written = gdk_pixbuf_loader_write(loader, bytes.data() + at, std::min(kPiece, bytes.size() - at), &error);
  }
  if (written && !sized.refused) written = gdk_pixbuf_loader_close(loader, &error);
  else gdk_pixbuf_loader_close(loader, nullptr);
  CommandResult result = std::unexpected(std::string("The clipboard holds no image."));
  gchar* buffer = nullptr;
  gsize size = 0;
  GdkPixbuf* pixbuf = written && !sized.refused ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (sized.refused) {
    result = std::unexpected(std::move(*sized.refused));
  } else if (!written || !pixbuf || !gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
    result =
        std::unexpected(std::string("Could not read the copied image: ") + (error ? error->message : "unknown error"));
  } else {
    const auto* png = reinterpret_cast<const std::uint8_t*>(buffer);
    result = json::binary(json::binary_t::container_type(png, png + size));
  }
  g_clear_error(&error);
  g_free(buffer);
  g_object_unref(loader);
  return result;
}

// A copied picture, read from the target it is offered under: a PNG as it is, refused by its
// header when it declares more pixels than a note takes, before anything decodes it.
void on_image_contents(const Responder& respond, GdkAtom target, std::expected<SelectionBytes, SelectionFailure> got) {
  if (!got) {
    return respond(std::unexpected(std::string(got.error() == SelectionFailure::TooLarge ? kImageTooLarge : kNoImage)));
  }
  if (got->bytes.empty()) return respond(std::unexpected(std::string(kNoImage)));
  const std::span<const std::uint8_t> picture(reinterpret_cast<const std::uint8_t*>(got->bytes.data()),
                                              got->bytes.size());
  if (auto refused = note_library::too_many_pixels(picture)) return respond(std::unexpected(std::move(*refused)));
  if (target == gdk_atom_intern_static_string("image/png")) {
    return respond(json::binary(json::binary_t::container_type(picture.begin(), picture.end())));
  }
  respond(png_of(picture));
}

void on_image_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer data) {
  std::unique_ptr<Responder> respond(static_cast<Responder*>(data));
  GdkAtom chosen = GDK_NONE;
  for (gint i = 0; i < count; ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    const std::string_view type(name);
    // PNG first: it is passed on as it is.
    if (type == "image/png" || (chosen == GDK_NONE && type.starts_with("image/"))) chosen = atoms[i];
    const bool done = type == "image/png";
    g_free(name);
    if (done) break;
  }
  if (chosen == GDK_NONE) return (*respond)(std::unexpected(std::string(kNoImage)));
  read_target(clipboard, chosen, note_library::kMaxImageBytes,
              [chosen, respond = std::shared_ptr<Responder>(std::move(respond))](auto got) {
                on_image_contents(*respond, chosen, std::move(got));
              });
}

// A paste key has the window read the clipboard's text at once (see read_pasted_text). An owner
// that sends a large selection in pieces may serve one reader at a time (xclip ends the other's
// transfer after its first piece, a cut the reader cannot tell from the end), so a read of the
// page's starts once the window's reads are answered.
void after_paste_keys(Shell& shell, std::function<void()> read) {
  if (GtkMainWindow* window = shell.window.load()) return window->when_pastes_read(std::move(read));
  read();
}

void read_text(PluginCall& call) {
  after_paste_keys(call.shell,
                   [respond = call.respond] { read_clipboard_text(desktop_clipboard(), false, answering(respond)); });
}

void read_html(PluginCall& call) {
  after_paste_keys(call.shell,
                   [respond = call.respond] { read_clipboard_text(desktop_clipboard(), true, answering(respond)); });
}

void read_image(PluginCall& call) {
  after_paste_keys(call.shell, [respond = call.respond] {
    gtk_clipboard_request_targets(desktop_clipboard(), on_image_targets, new Responder(respond));
  });
}

// Makes the shell the clipboard's owner with `content` (taken over): its HTML and picture when it has
// them, and its text under every text target.
CommandResult take_clipboard(Copied* content) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  if (!content->html.empty()) gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
  if (!content->png.empty()) gtk_target_list_add(list, gdk_atom_intern_static_string("image/png"), 0, kPng);
  gtk_target_list_add_text_targets(list, kText);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  const bool owned =
      gtk_clipboard_set_with_data(desktop_clipboard(), targets, static_cast<guint>(count), provide, release, content);
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  if (!owned) {
    delete content;
    return std::unexpected(std::string("Could not take the clipboard."));
  }
  gtk_clipboard_set_can_store(desktop_clipboard(), nullptr, 0);
  return json(nullptr);
}

CommandResult write_text(PluginCall& call) {
  auto text = TOVRIN_TRY(Args(call.request).string("text"));
  return take_clipboard(new Copied{{}, std::move(text), {}});
}

// A stored picture of the notes as PNG bytes; empty when it is outside the pictures' scope, too
// large or no picture.
std::string picture_png(Shell& shell, const std::string& path) {
  const auto documents = platform::known_documents_folder();
  const auto file = documents ? openable_image(path, shell.context.asset_protocol_scope, *documents) : std::nullopt;
  std::error_code error;
  if (!file || std::filesystem::file_size(*file, error) > kMaxAssetBytes || error) return {};
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file->c_str(), nullptr);
  if (!pixbuf) return {};
  gchar* bytes = nullptr;
  gsize size = 0;
  std::string png;
  if (gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "png", nullptr, nullptr)) png.assign(bytes, size);
  g_free(bytes);
  g_object_unref(pixbuf);
  return png;
}

// Each picture's address in the HTML ("src" values) becomes the picture itself, so that other
// programs, which cannot reach the notes' store, show it; the first is offered as an image too.
void inline_pictures(Shell& shell, Copied& content, const std::vector<std::string>& sources,
                     const std::vector<std::string>& files) {
  for (std::size_t i = 0; i < sources.size() && i < files.size(); ++i) {
    const std::string png = picture_png(shell, files[i]);
    if (png.empty()) continue;
    if (content.png.empty()) content.png = png;
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
    const std::string quoted = "\"" + sources[i] + "\"";
    const std::string inline_data = std::string("\"data:image/png;base64,") + encoded + "\"";
    g_free(encoded);
    for (auto at = content.html.find(quoted); at != std::string::npos;
         at = content.html.find(quoted, at + inline_data.size())) {
      content.html.replace(at, quoted.size(), inline_data);
    }
  }
}

CommandResult write_html(PluginCall& call) {
  Args args(call.request);
  auto html = TOVRIN_TRY(args.string("html"));
  const auto alt = TOVRIN_TRY(args.optional_string("altText"));
  const auto sources = TOVRIN_TRY(args.optional<std::vector<std::string>>("pictures", json_values::read_string_list));
  const auto files = TOVRIN_TRY(args.optional<std::vector<std::string>>("pictureFiles", json_values::read_string_list));
  auto* content = new Copied{std::move(html), alt.value_or(""), {}};
  // Without an alternative, plain-text readers get the markup itself.
  if (!alt) content->text = content->html;
  if (sources && files) inline_pictures(call.shell, *content, *sources, *files);
  return take_clipboard(content);
}

constexpr PluginCommand kClipboardCommands[] = {
    {"read_text", read_text, ""},
    {"read_html", read_html, ""},
    {"read_image", read_image, ""},
    {"write_text", answer_now<write_text>, "text"},
    {"write_html", answer_now<write_html>, "html altText? pictures? pictureFiles?"},
};

}  // namespace

PluginCommands clipboard_commands() { return kClipboardCommands; }

// UTF8_STRING is asked for at once, with no question about the targets first: the web view's own
// paste reads the clipboard at the same moment, and an owner that sends a large text in pieces
// serves one reader at a time. Most owners (xclip among them) give their text whatever target is
// asked for, typed as they offer it; its bytes are read as the page's clipboard reads read them,
// not as GTK's text reading does, which takes a text typed bare text/plain for Latin-1.
void read_paste_key_text(GtkClipboard* clipboard, std::function<void(std::string)> done) {
  auto* pending = new std::function<void(std::string)>(std::move(done));
  gtk_clipboard_request_contents(
      clipboard, gdk_atom_intern_static_string("UTF8_STRING"),
      +[](GtkClipboard* clipboard, GtkSelectionData* data, gpointer user) {
        std::shared_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(user));
        const gint length = gtk_selection_data_get_length(data);
        const guchar* bytes = gtk_selection_data_get_data(data);
        if (length >= 0 && bytes) {
          return (*done)(text_of(
              gtk_clipboard_get_display(clipboard),
              SelectionBytes{std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)),
                             gtk_selection_data_get_data_type(data), gtk_selection_data_get_format(data)}));
        }
        // An owner that gives its text under the targets it offers only.
        read_clipboard_text(clipboard, false, [done](auto got) { (*done)(got ? std::move(*got) : std::string()); });
      },
      pending);
}

}  // namespace tovrin::shell
