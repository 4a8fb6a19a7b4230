#pragma once
// Keeps a person's input in the order it was made. WebKit hands keys to the page one at a time,
// each after the page has taken the one before, but sends clicks at once: while the page is busy,
// a click overtakes the keys still waiting, and the rest of the typing lands where the click put
// the caret, or nowhere when the click took the field away. Here a click that follows keys waits
// until the page has seen them, and input made after it waits behind it.
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <vector>

namespace tovrin::shell {

class InputOrder {
 public:
  // Watches the keys given to `view` and takes over GDK's event handler for the process.
  explicit InputOrder(WebKitWebView* view);
  ~InputOrder();
  InputOrder(const InputOrder&) = delete;
  InputOrder& operator=(const InputOrder&) = delete;

  // Runs `then` on the UI thread once the page has seen every key given to the view so far,
  // however long the page takes, or once the page is gone.
  void after_keys_seen(std::function<void()> then);
  // Whether a key press is the shell's own mark rather than a key of the user's.
  static bool is_mark(const GdkEventKey* event);
  // Input `taker` answers true for is the shell's own: it acts at once, ahead of any held input.
  void take_first(std::function<bool(const GdkEvent*)> taker) { take_first_ = std::move(taker); }

 private:
  static void on_event(GdkEvent* event, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_mark_answered(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_mark_limit(gpointer self);
  static void on_keys_taken(GObject* view, GAsyncResult* result, gpointer self);

  bool held(GdkEvent* event);
  void send_mark();
  void ask_keys_taken();
  void marks_seen();
  void replay();
  // Runs the waiters whose mark the page has seen (every one when `answered` is 0: the page went).
  void run_waiters(unsigned answered);

  WebKitWebView* view_;
  // Cancelled when the window goes, so a late answer finds nothing.
  GCancellable* cancel_;
  // Keys were given to the view since the page last confirmed it had seen them all.
  bool keys_unseen_ = false;
  // A mark is on its way through the page's key queue.
  bool marking_ = false;
  bool replaying_ = false;
  guint limit_timer_ = 0;
  // While a mark is on its way: the keys the page last said it had taken (-1 before it said), and
  // whether it has yet to answer the latest question.
  double keys_taken_ = -1;
  bool asking_keys_taken_ = false;
  // Marks sent since the page loaded; the page counts the ones it sees.
  unsigned marks_sent_ = 0;
  std::deque<GdkEvent*> held_;
  struct Waiter {
    unsigned mark;
    std::function<void()> then;
  };
  std::vector<Waiter> waiting_;
  std::function<bool(const GdkEvent*)> take_first_;
};

}  // namespace tovrin::shell
