/* The smallest WebKitGTK window: a GTK window with one web view on a static page of one colour,
 * the yardstick the application's own first paint is measured against. It draws as the shell does
 * on this machine: without a GPU render node, with compositing off, since WebKit's software GL
 * would hold its first frame for its shader compiles and make the yardstick slower than the
 * application it measures. With --sandbox its web process runs in WebKit's sandbox, as the shell's
 * does. Usage: bare-webview [--sandbox] [TITLE]. */
#include <dirent.h>
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char page[] = "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
                           "html,body{margin:0;height:100%;background:#2a6e3f}</style></head>"
                           "<body></body></html>";

static gboolean has_gpu_render_node(void) {
  DIR *dri = opendir("/dev/dri");
  if (!dri) return FALSE;
  gboolean found = FALSE;
  for (struct dirent *entry; !found && (entry = readdir(dri));) found = strncmp(entry->d_name, "renderD", 7) == 0;
  closedir(dri);
  return found;
}

static void closed(GtkWidget *window, gpointer data) {
  (void)window;
  (void)data;
  gtk_main_quit();
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  const gboolean sandboxed = argc > 1 && strcmp(argv[1], "--sandbox") == 0;
  const char *title = argc > 1 + sandboxed ? argv[1 + sandboxed] : "bare-webview";
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_set_sandbox_enabled(context, sandboxed);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  if (!has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(closed), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
