#pragma once
// A scheme reply's body written by another thread while WebKit reads it: WebKit's reads wait for
// what is written, in pieces that fit a message (reply_stream.h). Server-sent events written to it
// are made fewer (ai_pilot/event_runs.h) as they wait: the events that came in since the last read
// are one run when it is read. WebKit letting the stream go (the page stopped the request, or went)
// is seen by the writer, which then stops.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ai_pilot/event_runs.h"

namespace tovrin::shell {

class Feed : public std::enable_shared_from_this<Feed> {
 public:
  // The writer. False once the reader has gone.
  bool write(std::string_view bytes);
  // From here on what is written is server-sent events.
  void events_follow();
  // The end of the body, also when the answer broke off: the reader reads to the end of what came.
  // (A read failing instead would lose what WebKit holds for the page unread, and a page reading
  // server-sent events finds an answer cut short by its missing end.)
  void close();
  bool gone() const;

  // The stream's side, on the UI thread.
  struct Taken {
    std::string bytes;
    bool end = false;
  };
  Taken take(std::size_t most);
  // The reader has gone, or stopped: the writer stops, and a waiting read is answered.
  void let_go();
  // Runs `wake` on the UI thread whenever something is written or the body ends.
  void on_change(std::function<void()> wake);

 private:
  void wake_reader();
  mutable std::mutex mutex_;
  std::string bytes_;
  std::size_t at_ = 0;
  bool events_ = false;
  ai_pilot::EventRuns runs_;
  bool closed_ = false, gone_ = false, waking_ = false;
  std::function<void()> wake_;
};

// A stream reading `feed` (transfer full).
GInputStream* feed_stream_new(std::shared_ptr<Feed> feed);

}  // namespace tovrin::shell
