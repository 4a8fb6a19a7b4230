#pragma once
// Reading what another program offers on the desktop's clipboard without trusting its size: the
// size is learnt before the bytes come where the owner tells it (the length of the property holding
// the whole, or the least length an incremental transfer announces, which some owners leave out),
// and the read stops, with nothing more allocated, once the bytes pass the caller's cap. GTK's own read takes the whole
// selection first, whatever its length, and aborts the process past 2 GB.
#include <gtk/gtk.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace tovrin::shell {

struct SelectionBytes {
  std::string bytes;
  // The type the owner gave them (for text, STRING, UTF8_STRING or COMPOUND_TEXT).
  GdkAtom type = GDK_NONE;
  int format = 8;
};

enum class SelectionFailure { Empty, TooLarge };

using SelectionDone = std::function<void(std::expected<SelectionBytes, SelectionFailure>)>;

// Reads `target` of the CLIPBOARD selection on `display` and calls `done` once on the UI thread;
// TooLarge as soon as the owner announces, or has sent, more than `cap` bytes. Call on the UI thread.
void read_selection(GdkDisplay* display, GdkAtom target, std::size_t cap, SelectionDone done);

}  // namespace tovrin::shell
