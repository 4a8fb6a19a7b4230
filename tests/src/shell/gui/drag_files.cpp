// Test helper: drags files onto a point of the screen as a file manager would. It shows a small
// window that offers the given paths as "text/uri-list" (file:// addresses), then, once the window
// is on the screen, presses the mouse on it, moves to the target, holds there until the target
// has said it takes the drop at that point, and releases, all through XTest. Exits 1 when the drop
// was not taken.
// Usage: tovrin-test-drag-files <x> <y> <path>...   (the display comes from DISPLAY)
// With "--from <x> <y>" in place of paths it shows no window and only drags the pointer with the
// button held from that point to <x> <y> (a window dragged by its title bar).
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Xlib's hooks on events as they are read; its internal header defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

struct Drag {
  Display* display;
  int target_x, target_y;
  std::vector<std::string> uris;
  int start_x = 0, start_y = 0;
  bool pointer_only = false;
  int pause = 15;
  int step = 0;
  int status = 1;
  bool failed = false;
  GdkDragContext* context = nullptr;  // while a drag of the files is under way
  int held = 0;                       // ticks spent at the target waiting for its answer
};

// The target's answers to positions since the pointer reached it (-1: not there yet). They are
// counted as Xlib reads them off the wire, as GTK keeps them from the handlers a program can set.
int answers = -1;
Atom xdnd_status = None;
Bool (*read_client_message)(Display*, XEvent*, xEvent*) = nullptr;

Bool count_answer(Display* display, XEvent* event, xEvent* wire) {
  const Bool kept = read_client_message(display, event, wire);
  if (event->xclient.message_type == xdnd_status && answers >= 0) ++answers;
  return kept;
}

// Ticks are 30 ms apart; a target that has not answered within kHoldTicks is taken as refusing.
constexpr int kSourceX = 10, kSourceY = 10, kSteps = 30, kHoldTicks = 500;

void provide(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user) {
  auto* drag = static_cast<Drag*>(user);
  std::vector<gchar*> list;
  for (auto& uri : drag->uris) list.push_back(uri.data());
  list.push_back(nullptr);
  gtk_selection_data_set_uris(data, list.data());
}

void on_begin(GtkWidget*, GdkDragContext* context, gpointer user) { static_cast<Drag*>(user)->context = context; }

void on_end(GtkWidget*, GdkDragContext*, gpointer user) {
  auto* drag = static_cast<Drag*>(user);
  drag->context = nullptr;
  drag->status = drag->failed ? 1 : 0;
  gtk_main_quit();
}

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer user) {
  std::fprintf(stderr, "the drop was not taken (%d)\n", static_cast<int>(result));
  static_cast<Drag*>(user)->failed = true;
  return FALSE;
}

// The target answers each position it is sent, and is sent the next one only once it has answered
// the last; a page answers from its own process, so on a busy machine its answers lag well behind
// the pointer. The drop lands at the last position the target was sent: released while the target
// knows only a point on the way, the files land there, or the drop is refused. Of the answers read
// once the pointer was moved to the target, the first may be to a position sent before; the second
// to a position sent after that move on this same connection, but perhaps for a motion read before
// it; the third is to a position sent for a motion read after it, at the target.
constexpr int kAnswersAtTarget = 3;

bool target_answered(const Drag& drag) {
  return drag.context && answers >= kAnswersAtTarget && gdk_drag_context_get_selected_action(drag.context) != 0;
}

// One step of the pointer's path per tick, so the drag source and target see motion events.
gboolean tick(gpointer user) {
  auto* drag = static_cast<Drag*>(user);
  const int start_x = drag->start_x, start_y = drag->start_y;
  if (drag->pointer_only && drag->step == kSteps + 10) {
    drag->status = 0;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (drag->step == 0) {
    XTestFakeMotionEvent(drag->display, -1, start_x, start_y, CurrentTime);
    XTestFakeButtonEvent(drag->display, 1, True, CurrentTime);
  } else if (drag->pointer_only && drag->pause > 0) {
    // A hand holds the button a moment before moving: the page answers the press first.
    --drag->pause;
    return G_SOURCE_CONTINUE;
  } else if (drag->step <= kSteps) {
    const int x = start_x + (drag->target_x - start_x) * drag->step / kSteps;
    const int y = start_y + (drag->target_y - start_y) * drag->step / kSteps;
    XTestFakeMotionEvent(drag->display, -1, x, y, CurrentTime);
    if (drag->step == kSteps) answers = 0;
  } else if (drag->step == kSteps + 1 && !drag->pointer_only && !target_answered(*drag) && drag->held < kHoldTicks) {
    // A small move now and then asks the target again, as a hand never holds quite still.
    if (++drag->held % 10 == 0) {
      XTestFakeMotionEvent(drag->display, -1, drag->target_x + (drag->held / 10) % 2, drag->target_y, CurrentTime);
      XFlush(drag->display);
    }
    return G_SOURCE_CONTINUE;
  } else if (drag->step == kSteps + 5) {
    XTestFakeButtonEvent(drag->display, 1, False, CurrentTime);
  } else if (drag->step > kSteps + 400) {
    std::fprintf(stderr, "the drag did not end\n");
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  XFlush(drag->display);
  ++drag->step;
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <x> <y> <path>...\n", argv[0]);
    return 2;
  }
  Drag drag{GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), std::atoi(argv[1]), std::atoi(argv[2]), {}};
  drag.start_x = kSourceX + 20;
  drag.start_y = kSourceY + 20;
  if (argc == 6 && std::string(argv[3]) == "--from") {
    drag.pointer_only = true;
    drag.start_x = std::atoi(argv[4]);
    drag.start_y = std::atoi(argv[5]);
    g_timeout_add(30, tick, &drag);
    gtk_main();
    return drag.status;
  }
  for (int i = 3; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (!uri) return 2;
    drag.uris.emplace_back(uri);
    g_free(uri);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(window), kSourceX, kSourceY);
  gtk_window_set_default_size(GTK_WINDOW(window), 60, 60);
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), source);
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(source);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(provide), &drag);
  g_signal_connect(source, "drag-begin", G_CALLBACK(on_begin), &drag);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_end), &drag);
  g_signal_connect(source, "drag-failed", G_CALLBACK(on_failed), &drag);
  xdnd_status = XInternAtom(drag.display, "XdndStatus", False);
  read_client_message = XESetWireToEvent(drag.display, ClientMessage, count_answer);
  // The press must land on the window: the drag starts once it is on the screen.
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                     g_timeout_add(30, tick, user);
                     return FALSE;
                   }),
                   &drag);
  gtk_widget_show_all(window);
  gtk_main();
  return drag.status;
}
