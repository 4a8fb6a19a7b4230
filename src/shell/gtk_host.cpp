#include <gio/gio.h>

#include "platform/desktop_notifications.h"
#include "shell/page_bridge.h"
#include "shell/shell_parts.h"
#include "shell/ui_thread.h"

namespace tovrin::shell {

MainWindow* GtkHost::main_window() { return shell_.window.load(); }

void GtkHost::emit(std::string_view event, const json& payload) {
  post_to_ui([this, script = event_script(event, payload)] {
    if (GtkMainWindow* window = shell_.window.load()) {
      webkit_web_view_evaluate_javascript(window->view(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  });
}

std::optional<std::filesystem::path> GtkHost::pick_folder(const std::optional<std::string>& title) {
  std::optional<std::filesystem::path> picked;
#ifdef TOVRIN_AUTOMATION
  if (shell_.automation) {
    json options = json::object();
    if (title) options["title"] = *title;
    if (auto answer = shell_.hooks.take_dialog_answer({{"kind", "folder"}, {"options", options}})) {
      if (answer->is_string()) return std::filesystem::path(answer->get<std::string>());
      if (answer->is_array() && !answer->empty()) return std::filesystem::path((*answer)[0].get<std::string>());
      return std::nullopt;
    }
  }
#endif
  run_on_ui_and_wait([&] {
    GtkMainWindow* window = shell_.window.load();
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title ? title->c_str() : nullptr, window ? window->window() : nullptr,
                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
        picked = std::filesystem::path(name);
        g_free(name);
      }
    }
    g_object_unref(chooser);
  });
  return picked;
}

std::expected<void, std::string> GtkHost::open_with_system(const std::string& path_or_url) {
  // An address is handed over as it is; a path becomes a file address. Nothing goes through a
  // shell, so no part of the text can become a command.
  std::string uri;
  if (g_uri_peek_scheme(path_or_url.c_str())) {
    uri = path_or_url;
  } else {
    GError* error = nullptr;
    char* file_uri = g_filename_to_uri(path_or_url.c_str(), nullptr, &error);
    if (!file_uri) {
      std::string reason = error->message;
      g_error_free(error);
      return std::unexpected(reason);
    }
    uri = file_uri;
    g_free(file_uri);
  }
  std::expected<void, std::string> outcome;
  run_on_ui_and_wait([&] {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      outcome = std::unexpected(std::string(error->message));
      g_error_free(error);
    }
  });
  return outcome;
}

// Shown from the UI thread, so the click comes back on the GTK main loop.
std::expected<void, std::string> GtkHost::show_notification(Notification n) {
  std::expected<void, std::string> shown;
#ifdef TOVRIN_AUTOMATION
  const std::string title = n.title;
  const std::function<void()> on_click = n.on_click;
#endif
  run_on_ui_and_wait([&] {
    shown = platform::show_desktop_notification(
        platform::DesktopNotification{std::move(n.app_name), std::move(n.identity), std::move(n.icon),
                                      std::move(n.title), std::move(n.body), std::move(n.on_click)});
  });
#ifdef TOVRIN_AUTOMATION
  // A test can click what the app has shown, whichever notification service runs.
  if (shown && shell_.automation && on_click) shell_.hooks.record_notification(title, on_click);
#endif
  return shown;
}

void GtkHost::run_on_ui_thread(std::function<void()> task) { post_to_ui(std::move(task)); }

std::expected<void, std::string> GtkHost::restart_as(const std::filesystem::path& program) {
  {
    std::lock_guard lock(shell_.restart_mutex);
    shell_.restart_program = program;
  }
  // The loop is left on the UI thread; run() then starts the program in this process's place.
  post_to_ui([] { gtk_main_quit(); });
  return {};
}

}  // namespace tovrin::shell
