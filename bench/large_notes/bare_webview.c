/* The smallest WebKitGTK window: a GTK window with one web view on a static page of one colour,
 * the yardstick the application's own first paint is measured against. Usage: bare-webview [TITLE]. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char page[] = "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
                           "html,body{margin:0;height:100%;background:#2a6e3f}</style></head>"
                           "<body></body></html>";

static void closed(GtkWidget *window, gpointer data) {
  (void)window;
  (void)data;
  gtk_main_quit();
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "bare-webview");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(closed), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
