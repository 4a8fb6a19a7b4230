#include <gdk/gdkkeysyms.h>
#include <filesystem>
#include <string_view>

#include "core/log.h"
#include "notes_folder/notes_folder.h"
#include "platform/folders.h"
#include "shell/already_open.h"
#include "shell/navigation_guard.h"
#include "shell/page_bridge.h"
#include "shell/scheme_reply.h"
#include "shell/shell_parts.h"
#include "shell/startup_trace.h"
#include "shell/ui_thread.h"
#include "shell/window_icon.inc"
#include "spellcheck/dictionaries_folder.h"
#include "spellcheck/spellcheck_state.h"
#include "voice_typing/dictation.h"

namespace tovrin::shell {

// The caption colours, compiled in from titlebar.css.
extern const char kTitlebarCssBytes[];

namespace {

void install_titlebar_css() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kTitlebarCssBytes, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

GdkPixbuf* decode_window_icon() {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, kWindowIconPng, sizeof kWindowIconPng, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

// The installed icon of the theme, drawn at whatever size the desktop shows it; where none is
// installed (a build tree), the embedded window icon, with a 128-pixel copy for task bars and
// switchers.
void set_window_icons(GtkWindow* window, const std::string& icon_name) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon_name.c_str())) {
    gtk_window_set_icon_name(window, icon_name.c_str());
    return;
  }
  GdkPixbuf* small = decode_window_icon();
  if (!small) {
    log_diagnostic("Could not load Pemro's taskbar icon: the embedded icon does not decode");
    return;
  }
  GdkPixbuf* large = gdk_pixbuf_scale_simple(small, 128, 128, GDK_INTERP_BILINEAR);
  GList* icons = g_list_append(nullptr, small);
  if (large) icons = g_list_append(icons, large);
  gtk_window_set_icon_list(window, icons);
  g_list_free(icons);
  if (large) g_object_unref(large);
  g_object_unref(small);
}

// Ctrl+Shift+A (no Alt, no Super) goes to the page as a synthetic key-down on the focused element;
// the real key events are kept from the web view.
gboolean on_key_event(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (gdk_keyval_to_lower(event->keyval) != GDK_KEY_a) return FALSE;
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return FALSE;
  if (event->type == GDK_KEY_PRESS) {
    auto* self = static_cast<GtkMainWindow*>(data);
    WebKitWebView* view = self->view();
    g_object_ref(view);
    defer_on_ui([view] {
      webkit_web_view_evaluate_javascript(view, kCtrlShiftAScript.data(), static_cast<gssize>(kCtrlShiftAScript.size()),
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
      g_object_unref(view);
    });
  }
  return TRUE;
}

// After a key (which may open a dialog over the tooltip) or a change of the window's state
// (maximised, the button under the pointer gone from there), the page's tooltip goes.
gboolean on_key_hides_tooltip(GtkWidget*, GdkEventKey*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->hide_tooltip();
  return FALSE;
}

gboolean on_state_hides_tooltip(GtkWidget*, GdkEventWindowState*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->hide_tooltip();
  return FALSE;
}

bool refused(const char* uri) {
  auto target = uri ? parse_url(uri) : std::nullopt;
  return !target || !allow_navigation(*target);
}

// `data` is the page policy's "frame-src" list, owned by the shell's context.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // The app has one window; links for a new window go to the system through the page script.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      auto target = uri ? parse_url(uri) : std::nullopt;
      // A permitted frame's address is judged again when its response arrives, where WebKitGTK
      // tells the main frame apart; any other address is refused before its request is made.
      const auto* frame_sources = static_cast<const std::string*>(data);
      if (target && (allow_navigation(*target) || frame_could_show(*target, *frame_sources))) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      if (!refused(webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response)))) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default: return FALSE;
  }
}

// A navigation that was refused or failed leaves the current page as it is: no error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) { return TRUE; }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: trace_startup_step("navigation started"); break;
    case WEBKIT_LOAD_COMMITTED: trace_startup_step("navigation committed"); break;
    case WEBKIT_LOAD_FINISHED: trace_startup_step("navigation finished"); break;
    default: break;
  }
}

gboolean on_first_draw(GtkWidget* window, cairo_t*, gpointer) {
  trace_startup_step("window drawn");
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_first_draw), nullptr);
  return FALSE;
}

void on_view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

// A request for the user's attention is the informational kind: it lasts until the user comes to
// the window. GTK leaves the urgency hint set until it is cleared, so it is cleared here.
void on_active_changed(GObject* window, GParamSpec*, gpointer state) {
  if (gtk_window_is_active(GTK_WINDOW(window))) {
    gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  } else {
    // Dictated words go to the chat input only while the person is at the window.
    static_cast<AppState*>(state)->get<voice_typing::Dictation>().stop(voice_typing::EndReason::FocusLost);
  }
}

// Typing that goes on while the message shows must not load the page: its button takes Enter (or a
// click) and no other key, Space included. The first key it refuses is said in the log.
gboolean only_enter_presses(GtkWidget* button, GdkEventKey* event, gpointer) {
  const unsigned key = event->keyval;
  if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) return FALSE;
  if (!is_modifier_key(key) && !g_object_get_data(G_OBJECT(button), "refused")) {
    g_object_set_data(G_OBJECT(button), "refused", GINT_TO_POINTER(1));
    log_diagnostic("Keys typed while the page is down go nowhere: its button takes Enter or a click");
  }
  return TRUE;
}

}  // namespace

GtkMainWindow* GtkMainWindow::create(Shell& shell, bool controlled_by_automation) {
  const config::WindowConfig& config = shell.context.window;
  auto* self = new GtkMainWindow(shell);

  self->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                             "user-content-manager", shell.content, "settings", shell.settings,
                                             "is-controlled-by-automation", controlled_by_automation, nullptr));
  const config::Rgba colour = start_background(shell.start_theme, config.background);
  const GdkRGBA background{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
  webkit_web_view_set_background_color(self->view_, &background);
  static const std::string kNoFrames;
  const auto& policy = shell.context.content_security_policy;
  const auto frames = policy.find("frame-src");
  g_signal_connect(self->view_, "decide-policy", G_CALLBACK(on_decide_policy),
                   const_cast<std::string*>(frames == policy.end() ? &kNoFrames : &frames->second));
  g_signal_connect(self->view_, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(self->view_, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  // The web process starts with the load, before anything else of the window is made: it comes
  // up while the window is built around the view.
  if (!controlled_by_automation) {
    const std::string entry = std::string(kAppOrigin) + "/" + config.url;
    webkit_web_view_load_uri(self->view_, entry.c_str());
    trace_startup_step("load requested");
  }

  install_titlebar_css();
  self->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(self->window_), config.label.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(self->window_)), "tovrin-main");
  gtk_window_set_title(self->window_, config.title.c_str());
  // The page draws the one title bar (tabs, drag area, window buttons). An empty title bar keeps
  // the window drawing its own frame, so it still resizes from its edges, and no system caption
  // shows above the page's.
  self->header_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(self->header_), "tovrin-titlebar");
  gtk_window_set_titlebar(self->window_, self->header_);
  // The minimum and initial sizes are those of the content area, below the title bar.
  gtk_widget_set_size_request(GTK_WIDGET(self->view_), static_cast<int>(config.min_width),
                              static_cast<int>(config.min_height));
  gtk_container_add(GTK_CONTAINER(self->window_), GTK_WIDGET(self->view_));
  int header_height = 0;
  gtk_widget_get_preferred_height(self->header_, nullptr, &header_height);
  gtk_window_set_default_size(self->window_, static_cast<int>(config.width),
                              static_cast<int>(config.height) + header_height);
  if (config.center) gtk_window_set_position(self->window_, GTK_WIN_POS_CENTER);

  g_signal_connect(self->window_, "draw", G_CALLBACK(on_first_draw), nullptr);
  g_signal_connect(self->view_, "close", G_CALLBACK(on_view_close), self->window_);
  // Before the view's own handlers, which still take the drag and drop as usual.
  g_signal_connect(self->view_, "drag-data-received", G_CALLBACK(on_drag_data), self);
  g_signal_connect(self->view_, "drag-drop", G_CALLBACK(on_drag_drop), self);
  g_signal_connect(self->window_, "destroy", G_CALLBACK(on_destroy), self);
  g_signal_connect(self->window_, "delete-event", G_CALLBACK(on_delete), self);
  g_signal_connect(self->view_, "key-press-event", G_CALLBACK(on_view_key), self);
  g_signal_connect(self->view_, "load-changed", G_CALLBACK(on_view_load), self);
  g_signal_connect(self->view_, "web-process-terminated", G_CALLBACK(on_page_gone), self);
  self->input_order_ = std::make_unique<InputOrder>(self->view_);
  // A click on the page's close button closes at once, even while the page is busy.
  self->input_order_->take_first([self](const GdkEvent* event) {
    return self->close_button_.take(event, self->view_, [self] { gtk_window_close(self->window_); });
  });

  self->setup();
  gtk_widget_show_all(GTK_WIDGET(self->window_));
  trace_startup_step("window shown");
  shell.window.store(self);
  return self;
}

// The window's set-up: icons, caption colours (dark unless the light theme is saved), the
// accelerator handling.
void GtkMainWindow::setup() {
  set_window_icons(window_, shell_.context.identifier);
  apply_titlebar_theme(shell_.start_theme != StartTheme::light);
  // On the window, so the keys are taken before they reach the web view.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_hides_tooltip), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_event), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key_event), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state_hides_tooltip), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), &shell_.state);
}

// Files dropped from another program reach the page as an ordinary drop whose "text/uri-list"
// WebKitGTK leaves empty (it withholds file addresses) and with no File objects. The shell keeps
// the drag's address list and hands it to the page script just before the view delivers the
// drop, which then answers getData("text/uri-list") with it.
void GtkMainWindow::on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                                 gpointer user) {
  auto* self = static_cast<GtkMainWindow*>(user);
  if (context != self->drag_) self->drag_uris_.clear();
  self->drag_ = context;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  std::string list;
  for (gchar** uri = uris; *uri; ++uri) {
    // Only local files: the paths the page needs. Other addresses stay as the view gives them.
    if (g_str_has_prefix(*uri, "file://")) list += std::string(*uri) + "\r\n";
  }
  g_strfreev(uris);
  self->drag_uris_ = std::move(list);
}

gboolean GtkMainWindow::on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer user) {
  auto* self = static_cast<GtkMainWindow*>(user);
  if (context == self->drag_ && !self->drag_uris_.empty()) {
    // Dropping files is the user's choice of them, as picking them in a dialog is: file access
    // may read the dropped files, and list and read inside the dropped folders.
    std::string_view rest = self->drag_uris_;
    while (!rest.empty()) {
      const auto end = rest.find("\r\n");
      const std::string uri(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
      gchar* name = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
      if (!name) continue;
      std::error_code error;
      if (std::filesystem::is_directory(name, error)) self->shell_.picked_files.add_folder(name);
      else self->shell_.picked_files.add(name);
      g_free(name);
    }
    const std::string script = dropped_uris_script(self->drag_uris_);
    webkit_web_view_evaluate_javascript(self->view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
  self->drag_uris_.clear();
  self->drag_ = nullptr;
  return FALSE;
}

// Closing the window ends the application, so the page gets its chance to save first: the window
// is hidden at once (the page sees itself hidden and writes what it holds back), the keys typed
// before the close are handled, however long a busy page takes, the page writes every note to its
// file, and the window goes once the page's calls have been answered and none came for a moment.
// A page that goes meanwhile, or is still not done after kCloseLimitMs, leaves its unsaved typing
// in the journal: a page stuck in some long work would otherwise keep the process, and its hidden
// window, for as long as that work takes.
gboolean GtkMainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  constexpr guint kCloseLimitMs = 60'000;
  auto* self = static_cast<GtkMainWindow*>(data);
  if (self->closing_since_ == 0) {
    self->closing_since_ = g_get_monotonic_time();
    self->close_limit_timer_ = g_timeout_add(kCloseLimitMs, on_close_limit, self);
    // The mark behind the keys goes in while the view still takes keys, then the window goes.
    self->input_order_->after_keys_seen([self] {
      static constexpr std::string_view kClosing = "await window.__TOVRIN__.closing();";
      webkit_web_view_call_async_javascript_function(self->view_, kClosing.data(), static_cast<gssize>(kClosing.size()),
                                                     nullptr, nullptr, nullptr, self->closing_cancel_, on_page_closed,
                                                     self);
    });
    gtk_widget_hide(GTK_WIDGET(self->window_));
  }
  return TRUE;
}

gboolean GtkMainWindow::on_close_limit(gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  self->close_limit_timer_ = 0;
  if (!self->page_closed_) log_diagnostic("The page did not finish its closing work in time: closing without it");
  gtk_widget_destroy(GTK_WIDGET(self->window_));
  return G_SOURCE_REMOVE;
}

void GtkMainWindow::on_page_closed(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) {
    if (!cancelled) log_diagnostic(std::string("The page's closing work failed: ") + error->message);
    g_error_free(error);
  }
  if (cancelled) return;
  auto* self = static_cast<GtkMainWindow*>(data);
  self->page_closed_ = !error;
  self->close_after_page();
}

// The shell counts the keys it gives the page as the page counts those it takes (the shell's own
// mark and a modifier key on its own are no key of either).
gboolean GtkMainWindow::on_view_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (!InputOrder::is_mark(event) && !is_modifier_key(event->keyval)) {
    auto* self = static_cast<GtkMainWindow*>(data);
    KeyEffect effect = self->key_reader_.read(event);
    const bool paste = effect.kind == KeyEffect::Kind::paste;
    self->typed_keys_.given(std::move(effect));
    if (paste) {
      self->paste_keys_unread_.push_back({self->typed_keys_.page(), self->typed_keys_.last_key()});
      // Once the view has the key (its own handler runs after this one).
      if (!self->paste_keys_idle_) self->paste_keys_idle_ = g_idle_add(on_paste_keys_given, self);
    }
  }
  return FALSE;
}

// The shell reads the clipboard's text for a paste key once the page has handled the key: an owner
// that sends a large text in pieces (xclip) serves one reader at a time and leaves another's
// request unanswered, so a read beside the view's own paste would hold that paste, and the page
// with it, until GTK gave up on it (30 s). The page's own reads wait for this one.
gboolean GtkMainWindow::on_paste_keys_given(gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  self->paste_keys_idle_ = 0;
  self->input_order_->after_keys_seen([self] { self->read_pasted_text(); });
  return G_SOURCE_REMOVE;
}

// The text of the paste keys not yet read, read once for all of them: the shell's copy of the text
// is what a crash would otherwise lose. A key given while a read is on its way is read after it.
void GtkMainWindow::read_pasted_text() {
  if (reading_paste_keys_ || paste_keys_unread_.empty()) return;
  reading_paste_keys_ = true;
  GtkClipboard* clipboard =
      gtk_clipboard_get_for_display(gtk_widget_get_display(GTK_WIDGET(view_)), GDK_SELECTION_CLIPBOARD);
  // The window may have gone meanwhile: the shell's current one, if any, takes the text.
  read_paste_key_text(clipboard, [shell = &shell_, keys = std::exchange(paste_keys_unread_, {})](std::string text) {
    GtkMainWindow* window = shell->window.load();
    if (!window) return;
    window->reading_paste_keys_ = false;
    for (const auto& key : keys) window->paste_read(key.page, key.number, text);
    window->read_pasted_text();
  });
}

void GtkMainWindow::on_view_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) self->typed_keys_.restart();
  if (event == WEBKIT_LOAD_FINISHED && self->loading_again_) {
    self->loading_again_ = false;
    log_diagnostic("The page is loaded again");
  }
}

void GtkMainWindow::paste_read(std::uint64_t page, std::uint64_t number, std::string text) {
  typed_keys_.pasted(page, number, std::move(text));
  if (typed_keys_.paste_pending()) return;
  for (auto& then : std::exchange(after_pastes_, {})) then();
}

void GtkMainWindow::when_pastes_read(std::function<void()> then) {
  if (typed_keys_.paste_pending()) after_pastes_.push_back(std::move(then));
  else then();
}

// The page's process crashed or was ended: what it had not saved of the typing goes to the
// journal (once the clipboard gave the text of its pastes), and a window that was closing goes
// then. Any other window loads the page again, which puts the typing back as a start does; a page
// that keeps dying gets a message instead.
void GtkMainWindow::on_page_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  log_diagnostic(reason == WEBKIT_WEB_PROCESS_CRASHED ? "The page's process crashed" : "The page's process was ended");
  // Paste keys the page will never handle are read now.
  self->read_pasted_text();
  self->when_pastes_read([self] { self->after_page_gone(); });
}

void GtkMainWindow::after_page_gone() {
  keep_unsaved_typing();
  if (closing_since_ != 0) {
    g_cancellable_cancel(closing_cancel_);
    gtk_widget_destroy(GTK_WIDGET(window_));
    return;
  }
  if (page_deaths_.load_again_after(g_get_monotonic_time())) {
    log_diagnostic("Loading the page again");
    loading_again_ = true;
    webkit_web_view_reload(view_);
  } else {
    log_diagnostic("The page keeps dying: not loading it again until asked");
    show_page_failed();
  }
}

// In the view's place: what happened, in the user's language, and a button that loads the page again.
void GtkMainWindow::show_page_failed() {
  if (failed_) return;
  const auto notes = notes_folder::notes_folder();
  const ShellMessage text = page_failed_text(notes ? *notes : std::filesystem::path(), system_locales());
  const GtkTextDirection direction = text.right_to_left ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR;
  failed_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  gtk_widget_set_name(failed_, "page-failed");
  gtk_widget_set_valign(failed_, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(failed_, GTK_ALIGN_CENTER);
  GtkWidget* label = gtk_label_new(text.message.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  GtkWidget* button = gtk_button_new_with_label(text.close.c_str());
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  g_signal_connect(button, "clicked", G_CALLBACK(on_reload_clicked), this);
  g_signal_connect(button, "key-press-event", G_CALLBACK(only_enter_presses), nullptr);
  for (GtkWidget* widget : {failed_, label, button}) gtk_widget_set_direction(widget, direction);
  gtk_box_pack_start(GTK_BOX(failed_), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(failed_), button, FALSE, FALSE, 0);
  // The view stays ours while it is out of the window.
  g_object_ref(view_);
  gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), failed_);
  gtk_widget_show_all(failed_);
  gtk_widget_grab_focus(button);
}

void GtkMainWindow::on_reload_clicked(GtkButton*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  log_diagnostic("Loading the page again, as asked");
  self->page_deaths_.forget();
  gtk_widget_destroy(self->failed_);
  self->failed_ = nullptr;
  gtk_container_add(GTK_CONTAINER(self->window_), GTK_WIDGET(self->view_));
  g_object_unref(self->view_);
  gtk_widget_show(GTK_WIDGET(self->view_));
  gtk_widget_grab_focus(GTK_WIDGET(self->view_));
  self->loading_again_ = true;
  webkit_web_view_reload(self->view_);
}

void GtkMainWindow::keep_unsaved_typing() {
  const auto typing = typed_keys_.unsaved();
  typed_keys_.restart();
  if (typing.empty()) return;
  auto folder = typing_journal_folder(shell_.context.identifier);
  auto failed = folder ? add_to_typing_journal(*folder, typing) : std::optional<std::string>("no data folder");
  if (failed) log_diagnostic("Could not keep the unsaved typing: " + *failed);
}

// The page is done: the window goes once its last calls have settled.
void GtkMainWindow::close_after_page() {
  g_cancellable_cancel(closing_cancel_);
  closing_since_ = g_get_monotonic_time();
  close_timer_ = g_timeout_add(50, close_when_settled, this);
}

gboolean GtkMainWindow::close_when_settled(gpointer data) {
  // A save often follows another call's answer: the channel counts as quiet only after a pause.
  constexpr gint64 kGraceUs = 300'000, kQuietUs = 250'000, kLimitUs = 5'000'000;
  auto* self = static_cast<GtkMainWindow*>(data);
  const gint64 now = g_get_monotonic_time();
  const gint64 waited = now - self->closing_since_;
  const bool quiet =
      self->shell_.requests_in_flight.load() == 0 && now - self->shell_.last_request_activity.load() >= kQuietUs;
  if (waited < kGraceUs || (!quiet && waited < kLimitUs)) return G_SOURCE_CONTINUE;
  self->close_timer_ = 0;
  gtk_widget_destroy(GTK_WIDGET(self->window_));
  return G_SOURCE_REMOVE;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (self->close_timer_) g_source_remove(self->close_timer_);
  if (self->close_limit_timer_) g_source_remove(self->close_limit_timer_);
  if (self->paste_keys_idle_) g_source_remove(self->paste_keys_idle_);
  // Closed before the page could finish its closing work (it failed, or went).
  if (!self->page_closed_) self->keep_unsaved_typing();
  // The view out of the window for the message is ours to end.
  if (self->failed_) {
    gtk_widget_destroy(GTK_WIDGET(self->view_));
    g_object_unref(self->view_);
  }
  g_cancellable_cancel(self->closing_cancel_);
  g_object_unref(self->closing_cancel_);
  self->input_order_.reset();
  // The sessions' events go through the shell's host, which goes with the application's end.
  self->shell_.state.get<voice_typing::Dictation>().close(voice_typing::EndReason::WindowClosed);
  GtkMainWindow* expected = self;
  self->shell_.window.compare_exchange_strong(expected, nullptr);
  // Closing the main window ends the application.
  if (!self->shell_.window.load()) gtk_main_quit();
  delete self;
}

bool GtkMainWindow::has_focus() {
  bool focused = false;
  run_on_ui_and_wait([&] { focused = gtk_window_is_active(window_); });
  return focused;
}

// A page tooltip stays where it was drawn until the pointer moves over something else. Without
// one the view has, the query that follows finds none and takes the shown one down; the web view
// sets the next one as usual.
void GtkMainWindow::hide_tooltip() {
  gtk_widget_set_has_tooltip(GTK_WIDGET(view_), FALSE);
  gtk_widget_trigger_tooltip_query(GTK_WIDGET(view_));
}

void GtkMainWindow::request_attention() {
  // Not for a window the user is already at: nothing would clear the hint then.
  run_on_ui_and_wait([&] {
    if (!gtk_window_is_active(window_)) gtk_window_set_urgency_hint(window_, TRUE);
  });
}

void GtkMainWindow::bring_forward() {
  run_on_ui_and_wait([&] {
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
  });
}

void GtkMainWindow::apply_titlebar_theme(bool dark) {
  run_on_ui_and_wait([&] {
    // The frame drawn around the window without a compositor follows the caption.
    for (GtkWidget* widget : {header_, GTK_WIDGET(window_)}) {
      GtkStyleContext* style = gtk_widget_get_style_context(widget);
      gtk_style_context_remove_class(style, dark ? "light" : "dark");
      gtk_style_context_add_class(style, dark ? "dark" : "light");
    }
  });
}

void record_dictionaries_folder(AppState& state) {
  auto folder = platform::executable_folder();
  if (!folder) return;
  if (auto dictionaries = spellcheck::program_dictionaries_dir(*folder)) {
    state.get<spellcheck::DictionariesFolder>().set(*dictionaries);
  }
}

}  // namespace tovrin::shell
