// Test helper: puts a picture file on the desktop's clipboard as an image program's "Copy" does,
// prints "ready" once it owns the clipboard, and keeps offering the picture until its standard
// input closes (or two minutes pass).
// Usage: tovrin-test-copy-image <file>   (the display comes from DISPLAY)
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

namespace {

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer) {
  gchar buffer[64];
  gsize read = 0;
  const GIOStatus status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &read, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

gboolean on_timeout(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!picture) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], error ? error->message : "unknown error");
    return 1;
  }
  gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), picture);
  g_object_unref(picture);
  GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
  g_io_channel_set_encoding(input, nullptr, nullptr);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, nullptr);
  g_timeout_add_seconds(120, on_timeout, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  gtk_main();
  g_io_channel_unref(input);
  return 0;
}
