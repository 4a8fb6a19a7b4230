#include "shell/shell.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "account/commands.h"
#include "config/net_settings.h"
#include "core/log.h"
#include "notes_backup/leftovers.h"
#include "notes_folder/file_scope.h"
#include "notes_folder/notes_folder.h"
#include "notes_folder/writer_lock.h"
#include "platform/folders.h"
#include "platform/replace_process.h"
#include "shell/already_open.h"
#include "shell/asset_protocol.h"
#include "shell/front_end_server.h"
#include "shell/navigation_guard.h"
#include "shell/page_bridge.h"
#include "shell/render_mode.h"
#include "shell/scheme_reply.h"
#include "shell/shell_parts.h"
#include "shell/single_instance.h"
#include "shell/start_theme.h"
#include "shell/startup_trace.h"
#include "shell/ui_thread.h"

namespace tovrin::shell {

namespace {

constexpr const char* kIpcScheme = "ipc";
constexpr const char* kAssetScheme = "asset";
constexpr const char* kAutomationFlag = "--automation";

void serve_app(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  trace_startup_step("served " + request_path(request));
  FrontEndReply reply = serve_front_end(shell->context, request_path(request));
  std::vector<std::pair<std::string, std::string>> headers;
  if (reply.policy) headers.emplace_back("Content-Security-Policy", *reply.policy);
  finish_request(request, reply.status, reply.content_type, std::move(reply.body), headers);
}

void serve_ipc(WebKitURISchemeRequest* request, gpointer data) {
  trace_startup_step("ipc " + request_path(request));
  handle_ipc_request(request, *static_cast<Shell*>(data));
}

// The web view takes every asset for the type it is served with, never for what its bytes suggest.
const std::vector<std::pair<std::string, std::string>> kAssetHeaders = {
    {"X-Content-Type-Options", "nosniff"}, {"Access-Control-Expose-Headers", "X-Content-Type-Options"}};

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto documents = platform::known_documents_folder();
  auto file = documents ? scoped_asset_file(request_path(request), shell->context.asset_protocol_scope, *documents)
                        : std::nullopt;
  // Files picked in the dialogs this run are admitted too.
  if (!file) file = picked_asset_file(request_path(request), shell->picked_files);
  if (!file) {
    finish_request(request, 403, "text/plain; charset=utf-8", "asset outside the allowed scope", kAssetHeaders);
    return;
  }
  // Read on a worker: a large image would otherwise hold the window.
  g_object_ref(request);
  auto asset = std::make_shared<ScopedAsset>(std::move(*file));
  shell->pool.submit([request, asset] {
    auto reply = std::make_shared<AssetReply>(asset_reply(*asset));
    post_to_ui([request, reply] {
      finish_request(request, reply->status, reply->content_type, std::move(reply->body), kAssetHeaders);
      g_object_unref(request);
    });
  });
}

std::filesystem::path cache_folder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  if (auto home = platform::profile_folder()) return *home / ".cache";
  return std::filesystem::temp_directory_path();
}

// A web view feature the shell depends on, by its identifier; said on the standard error stream
// where this WebKit lacks it.
void enable_feature(WebKitSettings* settings, std::string_view identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool found = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    found = identifier == webkit_feature_get_identifier(feature);
    if (found) webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
  if (!found) log_diagnostic("this web view has no " + std::string(identifier) + " feature");
}

// The web context: a persistent profile in the per-user folder named after the identifier, the
// sandboxed web process, and the app, ipc and asset schemes.
void create_web_context(Shell& shell) {
  auto data_root = platform::local_app_data_folder();
  const std::string data_dir = ((data_root ? *data_root : cache_folder()) / shell.context.identifier).string();
  const std::string cache_dir = (cache_folder() / shell.context.identifier).string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  shell.web_context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The page renders notes that came from outside (imports, pasted HTML).
  webkit_web_context_set_sandbox_enabled(shell.web_context, TRUE);
  webkit_web_context_set_cache_model(shell.web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const std::string app_scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(shell.web_context, app_scheme.c_str(), serve_app, &shell, nullptr);
  webkit_web_context_register_uri_scheme(shell.web_context, kIpcScheme, serve_ipc, &shell, nullptr);
  webkit_web_context_register_uri_scheme(shell.web_context, kAssetScheme, serve_asset, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.web_context);
  for (const char* scheme : {app_scheme.c_str(), kIpcScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    webkit_security_manager_register_uri_scheme_as_local(security, scheme);
  }

  shell.content = webkit_user_content_manager_new();
  const std::string app_pages = app_scheme + "://" + std::string(kAppHost) + "/*";
  const char* allow[] = {app_pages.c_str(), nullptr};
  for (const std::string& source :
       {std::string(page_bridge_script()), page_services_script(config::ai_service_url(), config::product_pages()),
        start_theme_script(shell.start_theme)}) {
    if (source.empty()) continue;
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(shell.content, script);
    webkit_user_script_unref(script);
  }
  const std::string guard(kMainFrameGuardScript), guard_world(kMainFrameGuardWorld);
  WebKitUserScript* script = webkit_user_script_new_for_world(guard.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                              guard_world.c_str(), allow, nullptr);
  webkit_user_content_manager_add_script(shell.content, script);
  webkit_user_script_unref(script);

  shell.settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(shell.settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(shell.settings, FALSE);
  enable_feature(shell.settings, "NavigationAPI");
  // Page console messages, policy refusals among them, reach the terminal in automation mode.
  webkit_settings_set_enable_write_console_messages_to_stdout(shell.settings, shell.automation);
  // Software GL would hold the first frame for seconds while it compiles its shaders.
  if (!has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(shell.settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  return GtkMainWindow::create(*shell, true)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "tovrin");
  webkit_application_info_set_version(info, static_cast<guint64>(shell->context.version.major),
                                      static_cast<guint64>(shell->context.version.minor),
                                      static_cast<guint64>(shell->context.version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}

}  // namespace

bool automation_requested(int argc, char** argv) {
#ifdef TOVRIN_AUTOMATION
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kAutomationFlag) == 0) return true;
  }
#else
  (void)argc;
  (void)argv;
#endif
  return false;
}

namespace {

// Starts `program` in this process's place with the original arguments; returns only on failure.
int exec_in_place(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  const int error = platform::replace_process(program, arguments);
  log_diagnostic(std::string("restarting after the update failed: ") + std::strerror(error));
  return 1;
}

void set_direction_within(GtkWidget* widget, gpointer direction) {
  gtk_widget_set_direction(widget, static_cast<GtkTextDirection>(GPOINTER_TO_INT(direction)));
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), set_direction_within, direction);
}

// One of the shell's own messages, with its own word for the button (GTK's stock label follows the
// locale, not the app's language) and laid out from the right in Arabic.
GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& title, const ShellMessage& text) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), text.close.c_str(), GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  set_direction_within(dialog, GINT_TO_POINTER(text.right_to_left ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR));
  return dialog;
}

// Said when the folder's writer runs where this start cannot reach it (another home or session
// bus): on the standard error stream and in a message the user closes, in the user's language.
void say_already_open(const std::string& title, const std::filesystem::path& notes) {
  log_diagnostic("Tovrin is already open on this notes folder");
  const ShellMessage text = already_open_text(notes, system_locales());
  trace_startup_step("said already open in " + text.language);
  GtkWidget* dialog = message_dialog(nullptr, GTK_MESSAGE_INFO, title, text);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  trace_startup_step("message made");
  g_signal_connect(dialog, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     trace_startup_step("message shown");
                     return FALSE;
                   }),
                   nullptr);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// What killed or failed writes left, swept on a thread of its own: a large notes folder takes a
// walk of some tenths of a second, which neither the start nor a command waits for.
void sweep_leftovers_aside(const std::string& identifier) {
  auto* app_data = new std::optional<std::filesystem::path>(typing_journal_folder(identifier));
  g_thread_unref(g_thread_new(
      "tovrin-sweep",
      +[](gpointer data) -> gpointer {
        std::unique_ptr<std::optional<std::filesystem::path>> folder(
            static_cast<std::optional<std::filesystem::path>*>(data));
        return GSIZE_TO_POINTER(notes_backup::sweep_leftovers(*folder));
      },
      app_data));
}

// Checks, around every command, that the folder at the notes path is still ours to write; the
// first refusal is also said in a message over the window (in the language chosen when it
// started), which stays open with what it holds. The writer sweeps at start, and after a command
// that failed (at most once a minute).
void guard_notes_folder(Shell& shell, const std::filesystem::path& notes) {
  auto& writer = shell.state.get<notes_folder::WriterLock>();
  writer.follow(notes);
  sweep_leftovers_aside(shell.context.identifier);
  auto said = std::make_shared<std::atomic<bool>>(false);
  auto last_sweep = std::make_shared<std::atomic<gint64>>(g_get_monotonic_time());
  shell.dispatcher.guard_with([&writer, &shell, said, last_sweep,
                               text = stopped_writing_text(notes, system_locales())](const CommandResult* result) {
    if (result && !*result) {
      const gint64 now = g_get_monotonic_time();
      gint64 last = last_sweep->load();
      if (now - last > 60 * G_USEC_PER_SEC && last_sweep->compare_exchange_strong(last, now)) {
        sweep_leftovers_aside(shell.context.identifier);
      }
    }
    auto admitted = writer.check();
    if (!admitted && !said->exchange(true)) {
      post_to_ui([&shell, text] {
        trace_startup_step("said writing stopped in " + text.language);
        GtkMainWindow* window = shell.window.load();
        GtkWidget* dialog =
            message_dialog(window ? window->window() : nullptr, GTK_MESSAGE_WARNING, shell.context.product_name, text);
        g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
        gtk_widget_show(dialog);
      });
    }
    return admitted;
  });
}

}  // namespace

int run(config::Context context, AppState& state, CommandTable commands, int argc, char** argv) {
  const bool automation = automation_requested(argc, argv);
  const std::vector<std::string> arguments(argv, argv + argc);
  // The desktop matches the window to the installed entry (com.pemro.notes.desktop) by the
  // application identifier (the Wayland app id) or by the X11 window class "Tovrin".
  g_set_prgname(context.identifier.c_str());
  if (!gtk_init_check(&argc, &argv)) {
    log_diagnostic("running the application failed: cannot open the display");
    return 1;
  }
  gdk_set_program_class(context.product_name.c_str());
  mark_ui_thread();
  trace_startup_step("display opened");
  // A driven window is the test's own; any other start is the one window of its notes folder.
  const auto notes = notes_folder::notes_folder();
  InstanceClaim claim;
  if (!automation) {
    auto data_root = platform::local_app_data_folder();
    if (notes && data_root) {
      claim = claim_notes_folder(instance_id(context.identifier, *notes), *notes, *data_root / context.identifier);
      if (claim.raised_other) return 0;
      if (claim.refused) {
        say_already_open(context.product_name, *notes);
        return 1;
      }
    }
  }
  trace_startup_step("notes folder claimed");
  auto shell = std::make_unique<Shell>(std::move(context), state, commands, automation);
  if (claim.owner) {
    guard_notes_folder(*shell, *notes);
    claim.owner->on_raise([shell = shell.get()] {
      if (GtkMainWindow* window = shell->window.load()) {
        gtk_window_deiconify(window->window());
        gtk_window_present(window->window());
      }
    });
  }
  shell->arguments = arguments;
  if (notes) shell->start_theme = saved_start_theme(*notes);
  create_web_context(*shell);
  trace_startup_step("web context created");
  if (automation) {
    // WebDriver asks for the window it drives; it is created then, with the same set-up.
    webkit_web_context_set_automation_allowed(shell->web_context, TRUE);
    g_signal_connect(shell->web_context, "automation-started", G_CALLBACK(on_automation_started), shell.get());
  } else {
    GtkMainWindow::create(*shell, false);
  }
  record_dictionaries_folder(state);
  trace_startup_step("main loop");
  gtk_main();
  // A sign-in waiting for the browser would hold its worker, and so the exit, for minutes.
  account::cancel_waiting_sign_ins();
  // Commands still finishing on the workers while the shell is taken down answer no one.
  stop_ui_thread();
  std::optional<std::filesystem::path> restart;
  {
    std::lock_guard lock(shell->restart_mutex);
    restart = shell->restart_program;
  }
  if (restart) return exec_in_place(*restart, shell->arguments);
  return 0;
}

}  // namespace tovrin::shell
