#pragma once
// Memory the allocator keeps after large page calls. A batch of note texts or library.json passes
// through the command channel in blocks of a megabyte or more; glibc keeps such blocks for reuse
// once freed (and raises the size it hands back to the system as it sees them), so a start on a
// large library would leave the application, and WebKit's processes, that much larger for the rest
// of the run.
#include <glib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace tovrin::shell {

// Keeps glibc's thresholds for large blocks from growing: here, blocks of a megabyte and more are
// mapped and handed back when freed (and so is twice that of free space at the top of a heap),
// smaller ones are left to the trim; in the WebKit processes it starts, through GLIBC_TUNABLES,
// glibc's own starting thresholds of 128 KiB are kept. A GLIBC_TUNABLES the user set is left as it
// is. Called once, at the start of main, before other threads run.
void keep_malloc_thresholds();

// A call that moved this many bytes (request and answer) counts as large.
inline constexpr std::size_t kLargeTransferBytes = std::size_t{256} << 10;

// How long the main loop stays free of large transfers before the trim: the page is still taking
// in an answer after its last piece left (a 400 KB one for 100 ms and more on a busy machine), and
// a trim takes tens of milliseconds of the UI thread, in which nothing the page asks is answered.
inline constexpr std::chrono::milliseconds kTrimQuiet{500};

// Once large calls have been handed over and none has followed for `quiet`, the free pages of
// every heap go back to the system: one trim for a burst of such calls, never while one is still
// being handed over. Used on the UI thread.
class HeapTrim {
 public:
  explicit HeapTrim(std::function<void()> trim = {}, std::chrono::milliseconds quiet = kTrimQuiet);
  // A call that moved `bytes` has been handed over whole (its answer's last piece read).
  void after_transfer(std::size_t bytes);
  // The same, to run once the answer has been handed over; it may run after this object is gone.
  std::function<void()> after_delivery(std::size_t bytes) const;

 private:
  struct State {
    std::function<void()> trim;
    gint64 quiet_us;
    // Monotonic microseconds of the last large transfer's end.
    gint64 last = 0;
    bool pending = false;
  };
  static void note_transfer(const std::shared_ptr<State>& state);
  static void wait_quiet(std::shared_ptr<State> state, gint64 us);
  // Shared with the queued trim, which may run after this object is gone.
  std::shared_ptr<State> state_;
};

}  // namespace tovrin::shell
