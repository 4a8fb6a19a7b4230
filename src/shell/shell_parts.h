#pragma once
// The shell's pieces and how they hold together; internal to src/shell.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/context.h"
#include "core/app_state.h"
#include "core/dispatcher.h"
#include "core/host.h"
#include "core/worker_pool.h"
#include "notes_folder/file_scope.h"
#include "shell/answer_parts.h"
#include "shell/answer_stream.h"
#include "shell/automation_hooks.h"
#include "shell/close_button.h"
#include "shell/event_listeners.h"
#include "shell/heap_trim.h"
#include "shell/input_order.h"
#include "shell/page_deaths.h"
#include "shell/start_theme.h"
#include "shell/typed_keys.h"

namespace tovrin::shell {

struct Shell;

// The window labelled "main": a GTK window with a header bar and the web view.
class GtkMainWindow final : public MainWindow {
 public:
  // Creates and shows the window; it deletes itself when its GTK window is destroyed.
  static GtkMainWindow* create(Shell& shell, bool controlled_by_automation);

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  bool has_focus() override;
  void request_attention() override;
  void bring_forward() override;
  void apply_titlebar_theme(bool dark) override;
  // Takes down the tooltip the page's control under the pointer shows, if any.
  void hide_tooltip();
  // The keys given to the page that no saved note holds yet.
  TypedKeys& typed_keys() { return typed_keys_; }
  // A paste key's text, read from the clipboard (see read_pasted_text).
  void paste_read(std::uint64_t page, std::uint64_t number, std::string text);
  // Runs `then` once the clipboard has answered every paste key's read (at once when none waits).
  void when_pastes_read(std::function<void()> then);
  // Where the page's close button is, in the page's CSS pixels (see CloseButton).
  void place_close_button(double x, double y, double width, double height) { close_button_.place(x, y, width, height); }

 private:
  GtkMainWindow(Shell& shell) : shell_(shell) {}
  void setup();
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean close_when_settled(gpointer self);
  static gboolean on_close_limit(gpointer self);
  static void on_page_closed(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_view_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_paste_keys_given(gpointer self);
  static void on_view_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_page_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  void close_after_page();
  void keep_unsaved_typing();
  void after_page_gone();
  void show_page_failed();
  void read_pasted_text();
  static void on_reload_clicked(GtkButton*, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self);

  Shell& shell_;
  GtkWindow* window_ = nullptr;
  GtkWidget* header_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // The file addresses of the drag over the view, for the page's drop event (see on_drag_drop).
  const GdkDragContext* drag_ = nullptr;
  // Set once the user or the page asked to close; the window is hidden until it goes.
  gint64 closing_since_ = 0;
  guint close_timer_ = 0;
  // Ends a close whose page has not finished its closing work in time (see on_close_limit).
  guint close_limit_timer_ = 0;
  GCancellable* closing_cancel_ = g_cancellable_new();
  // The page finished its closing work: every note it held is in its file.
  bool page_closed_ = false;
  TypedKeys typed_keys_;
  KeyReader key_reader_;
  PageDeaths page_deaths_;
  // Work that waits for the clipboard's answer to the paste keys given (see when_pastes_read).
  std::vector<std::function<void()>> after_pastes_;
  // Paste keys given whose text the shell has yet to read (see read_pasted_text).
  struct PasteKey {
    std::uint64_t page;
    std::uint64_t number;
  };
  std::vector<PasteKey> paste_keys_unread_;
  bool reading_paste_keys_ = false;
  guint paste_keys_idle_ = 0;
  // Said in the log once the page loaded after its process went.
  bool loading_again_ = false;
  // Shown in the view's place when the page keeps dying (see on_page_gone).
  GtkWidget* failed_ = nullptr;
  CloseButton close_button_;
  // Clicks wait for the keys typed before them; so does the close.
  std::unique_ptr<InputOrder> input_order_;
  std::string drag_uris_;
};

class GtkHost final : public Host {
 public:
  explicit GtkHost(Shell& shell) : shell_(shell) {}
  MainWindow* main_window() override;
  void emit(std::string_view event, const json& payload) override;
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::string>& title) override;
  std::expected<void, std::string> open_with_system(const std::string& path_or_url) override;
  std::expected<void, std::string> show_notification(Notification notification) override;
  void run_on_ui_thread(std::function<void()> task) override;
  std::expected<void, std::string> restart_as(const std::filesystem::path& program) override;

 private:
  Shell& shell_;
};

// Answers the page's requests on the unsaved-typing paths (".keys/..." of the command channel).
void answer_typed_keys(Shell& shell, GtkMainWindow& window, WebKitURISchemeRequest* request, std::string_view asked);

// The text a paste key puts in, read from `clipboard` at the key as the page reads it (UTF-8 that
// an owner offers as bare text/plain included); "" when it holds none. Calls `done` once, on the
// UI thread.
void read_paste_key_text(GtkClipboard* clipboard, std::function<void(std::string)> done);

struct Shell {
  Shell(config::Context ctx, AppState& app_state, CommandTable commands, bool automation_mode)
      : context(std::move(ctx)),
        state(app_state),
        automation(automation_mode),
        host(*this),
        dispatcher(state, host, pool, commands),
        picked_files(app_state.get<notes_folder::FileScope>()) {}

  config::Context context;
  AppState& state;
  const bool automation;
  GtkHost host;
  Dispatcher dispatcher;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitSettings* settings = nullptr;
  // The theme the notes folder's settings name, which the window is first drawn in.
  StartTheme start_theme = StartTheme::unsaved;
  // The process's arguments as it was started, for a restart after an update.
  std::vector<std::string> arguments;
  // Set when the application is to end and start this program in its place.
  std::mutex restart_mutex;
  std::optional<std::filesystem::path> restart_program;
  // The current main window; written on the UI thread, read from any.
  std::atomic<GtkMainWindow*> window{nullptr};
  // Files picked in the dialogs and dropped this run (the core's state, which its commands check
  // too): file access and the asset protocol admit them.
  notes_folder::FileScope& picked_files;
  // The folder of the last file named in a save dialog this run (UI thread only), where the next opens.
  std::optional<std::filesystem::path> last_save_folder;
  // Page calls not yet answered (before `pool`, whose tasks may hold the last of them).
  std::atomic<int> requests_in_flight{0};
  // When a page call last arrived or was answered (monotonic microseconds).
  std::atomic<gint64> last_request_activity{0};
  EventListeners event_listeners;
  // Hands memory back after large page calls (UI thread only).
  HeapTrim heap_trim;
  // Large answers whose parts the page has yet to fetch (UI thread only).
  AnswerParts answer_parts;
  // Answers handed over element by element while their command runs (UI thread only).
  AnswerStreams answer_streams;
#ifdef TOVRIN_AUTOMATION
  AutomationHooks hooks;
#endif
  // Last, so it is destroyed first: its threads finish their tasks while the host still exists.
  WorkerPool pool;
};

// The command channel: requests on "ipc://localhost/<command>".
void handle_ipc_request(WebKitURISchemeRequest* request, Shell& shell);

// Records the spell-check dictionaries folder: "dictionaries" beside the executable, or the
// installed one reached from it.
void record_dictionaries_folder(AppState& state);

}  // namespace tovrin::shell
