#include "shell/selection_read.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <memory>
#include <optional>

namespace tovrin::shell {

namespace {

// An owner that sends nothing for this long has stopped sending.
constexpr guint kQuietSeconds = 10;

struct Read {
  GdkDisplay* display = nullptr;
  Display* x = nullptr;
  Window window = None;
  Atom target = None;
  Atom property = None;
  Atom incremental_type = None;
  std::size_t cap = 0;
  SelectionDone done;
  bool incremental = false;
  SelectionBytes got;
  guint quiet_timer = 0;
};

GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer data);
gboolean on_quiet(gpointer data);

void finish(Read* read, std::expected<SelectionBytes, SelectionFailure> result) {
  gdk_window_remove_filter(nullptr, on_event, read);
  if (read->quiet_timer) g_source_remove(read->quiet_timer);
  // Gone, the window ends a transfer the owner is still making: its next write to it fails.
  gdk_x11_display_error_trap_push(read->display);
  XDestroyWindow(read->x, read->window);
  XFlush(read->x);
  gdk_x11_display_error_trap_pop_ignored(read->display);
  std::unique_ptr<Read> owned(read);
  owned->done(std::move(result));
}

void rearm(Read* read) {
  if (read->quiet_timer) g_source_remove(read->quiet_timer);
  read->quiet_timer = g_timeout_add_seconds(kQuietSeconds, on_quiet, read);
}

gboolean on_quiet(gpointer data) {
  auto* read = static_cast<Read*>(data);
  read->quiet_timer = 0;
  finish(read, std::unexpected(SelectionFailure::Empty));
  return G_SOURCE_REMOVE;
}

struct Property {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;

  Property() = default;
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
  ~Property() {
    if (data) XFree(data);
  }
};

// The property's type and length alone: nothing of its value is fetched.
bool peek(Read* read, Property& out) {
  return XGetWindowProperty(read->x, read->window, read->property, 0, 0, False, AnyPropertyType, &out.type, &out.format,
                            &out.items, &out.bytes_after, &out.data) == Success &&
         out.type != None;
}

// Appends the property's `length` bytes, known to be within the cap, and deletes it.
bool take(Read* read, unsigned long length) {
  Property whole;
  if (XGetWindowProperty(read->x, read->window, read->property, 0, static_cast<long>((length + 3) / 4), True,
                         AnyPropertyType, &whole.type, &whole.format, &whole.items, &whole.bytes_after,
                         &whole.data) != Success) {
    return false;
  }
  // Xlib hands 32-bit items over as longs; no text or picture comes in them.
  if (whole.format != 8 && whole.format != 16) return whole.items == 0;
  read->got.bytes.append(reinterpret_cast<const char*>(whole.data), whole.items * (whole.format / 8));
  read->got.type = gdk_x11_xatom_to_atom_for_display(read->display, whole.type);
  read->got.format = whole.format;
  return true;
}

// The length an incremental transfer's first property announces, when it carries one.
std::optional<unsigned long> announced_length(Read* read) {
  Property announced;
  if (XGetWindowProperty(read->x, read->window, read->property, 0, 1, False, read->incremental_type, &announced.type,
                         &announced.format, &announced.items, &announced.bytes_after, &announced.data) != Success ||
      announced.format != 32 || announced.items == 0) {
    return std::nullopt;
  }
  return static_cast<unsigned long>(*reinterpret_cast<const long*>(announced.data)) & 0xffffffffUL;
}

void on_converted(Read* read, const XSelectionEvent& event) {
  if (event.property == None) return finish(read, std::unexpected(SelectionFailure::Empty));
  Property head;
  if (!peek(read, head)) return finish(read, std::unexpected(SelectionFailure::Empty));
  if (head.type == read->incremental_type) {
    // The bytes follow once the property is deleted. The length it carries is a lower bound, and
    // may be left out (xclip gives none): one past the cap is refused at once, and the pieces are
    // counted against the cap as they come either way.
    if (const auto length = announced_length(read); length && *length > read->cap) {
      return finish(read, std::unexpected(SelectionFailure::TooLarge));
    }
    read->incremental = true;
    XDeleteProperty(read->x, read->window, read->property);
    XFlush(read->x);
    return rearm(read);
  }
  if (head.bytes_after > read->cap) return finish(read, std::unexpected(SelectionFailure::TooLarge));
  if (!take(read, head.bytes_after)) return finish(read, std::unexpected(SelectionFailure::Empty));
  finish(read, std::move(read->got));
}

void on_piece(Read* read) {
  Property head;
  if (!peek(read, head)) return;
  if (head.bytes_after == 0) {
    // The empty piece ends the transfer.
    XDeleteProperty(read->x, read->window, read->property);
    return finish(read, std::move(read->got));
  }
  if (read->got.bytes.size() + head.bytes_after > read->cap) {
    return finish(read, std::unexpected(SelectionFailure::TooLarge));
  }
  if (!take(read, head.bytes_after)) return finish(read, std::unexpected(SelectionFailure::Empty));
  XFlush(read->x);
  rearm(read);
}

GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* read = static_cast<Read*>(data);
  const auto* event = static_cast<const XEvent*>(native);
  if (event->xany.window != read->window) return GDK_FILTER_CONTINUE;
  if (event->type == SelectionNotify && !read->incremental) {
    on_converted(read, event->xselection);
  } else if (event->type == PropertyNotify && read->incremental && event->xproperty.atom == read->property &&
             event->xproperty.state == PropertyNewValue) {
    on_piece(read);
  }
  return GDK_FILTER_REMOVE;
}

// Asks the owner for the selection. Run from the main loop rather than from the GTK clipboard
// callback that chose the target: GTK deletes the property of the answer it handled once its callback
// returns, and an owner sending in pieces that takes every deletion it sees for its reader's (xclip)
// would take that one, come after the request, for the first piece read.
gboolean request(gpointer data) {
  auto* read = static_cast<Read*>(data);
  read->window = XCreateSimpleWindow(read->x, DefaultRootWindow(read->x), 0, 0, 1, 1, 0, 0, 0);
  // Before the request, so no piece of an incremental transfer goes unseen.
  XSelectInput(read->x, read->window, PropertyChangeMask);
  gdk_window_add_filter(nullptr, on_event, read);
  XConvertSelection(read->x, XInternAtom(read->x, "CLIPBOARD", False), read->target, read->property, read->window,
                    CurrentTime);
  XFlush(read->x);
  rearm(read);
  return G_SOURCE_REMOVE;
}

}  // namespace

void read_selection(GdkDisplay* display, GdkAtom target, std::size_t cap, SelectionDone done) {
  auto read = std::make_unique<Read>();
  read->display = display;
  read->x = GDK_DISPLAY_XDISPLAY(display);
  read->cap = cap;
  read->done = std::move(done);
  read->target = gdk_x11_atom_to_xatom_for_display(display, target);
  read->property = XInternAtom(read->x, "TOVRIN_SELECTION", False);
  read->incremental_type = XInternAtom(read->x, "INCR", False);
  g_idle_add(request, read.release());
}

}  // namespace tovrin::shell
