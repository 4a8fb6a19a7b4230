#include "shell/feed_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "shell/reply_stream.h"

namespace tovrin::shell {

namespace {

// How long what the network brings is gathered before the reader is woken.
constexpr guint kGatherMs = 8;

}  // namespace

bool Feed::write(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    if (gone_) return false;
    if (events_) {
      runs_.push(bytes);
    } else {
      bytes_.erase(0, at_);
      at_ = 0;
      bytes_.append(bytes);
    }
  }
  wake_reader();
  return true;
}

void Feed::events_follow() {
  std::lock_guard lock(mutex_);
  events_ = true;
}

void Feed::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (events_) runs_.end();
  }
  wake_reader();
}

bool Feed::gone() const {
  std::lock_guard lock(mutex_);
  return gone_;
}

Feed::Taken Feed::take(std::size_t most) {
  std::lock_guard lock(mutex_);
  Taken taken;
  if (at_ == bytes_.size() && events_) {
    bytes_ = runs_.take();
    at_ = 0;
  }
  const std::size_t n = std::min(most, bytes_.size() - at_);
  taken.bytes.assign(bytes_, at_, n);
  at_ += n;
  taken.end = at_ == bytes_.size() && closed_;
  return taken;
}

void Feed::let_go() {
  {
    std::lock_guard lock(mutex_);
    gone_ = true;
    bytes_.clear();
    at_ = 0;
  }
  wake_reader();
}

void Feed::on_change(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

// One wake waits on the UI thread at a time, a few milliseconds after the first write it follows:
// the reader takes all that came meanwhile as one piece, rather than a piece for each write of the
// network. A stop is seen at once.
void Feed::wake_reader() {
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    if (waking_ || !wake_) return;
    waking_ = true;
    stopped = gone_;
  }
  // The wake is read when it runs: a stream that has gone by then has cleared it.
  auto* feed = new std::shared_ptr<Feed>(shared_from_this());
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, stopped ? 0 : kGatherMs,
      [](gpointer data) {
        auto& feed = *static_cast<std::shared_ptr<Feed>*>(data);
        std::function<void()> wake;
        {
          std::lock_guard lock(feed->mutex_);
          feed->waking_ = false;
          wake = feed->wake_;
        }
        if (wake) wake();
        return G_SOURCE_REMOVE;
      },
      feed, [](gpointer data) { delete static_cast<std::shared_ptr<Feed>*>(data); });
}

}  // namespace tovrin::shell

G_DECLARE_FINAL_TYPE(TovrinFeedStream, tovrin_feed_stream, TOVRIN, FEED_STREAM, GInputStream)

struct _TovrinFeedStream {
  GInputStream parent_instance;
  std::shared_ptr<tovrin::shell::Feed>* feed;
  // The read waiting for bytes, if any.
  GTask* waiting;
  void* buffer;
  gsize count;
  gulong cancelled;
};

G_DEFINE_TYPE(TovrinFeedStream, tovrin_feed_stream, G_TYPE_INPUT_STREAM)

namespace {

// The waiting read, no longer waiting.
GTask* take_waiting(TovrinFeedStream* self) {
  GTask* task = std::exchange(self->waiting, nullptr);
  if (self->cancelled) g_cancellable_disconnect(g_task_get_cancellable(task), self->cancelled);
  self->cancelled = 0;
  return task;
}

// Answers the waiting read when there is something to answer: bytes, the end or a stop.
// True when it did.
bool answer_waiting(TovrinFeedStream* self) {
  if (!self->waiting) return false;
  GCancellable* cancellable = g_task_get_cancellable(self->waiting);
  if (cancellable && g_cancellable_is_cancelled(cancellable)) {
    (*self->feed)->let_go();
    GTask* task = take_waiting(self);
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the read was stopped");
    g_object_unref(task);
    return true;
  }
  auto taken = (*self->feed)->take(std::min(self->count, gsize{tovrin::shell::kReplyPieceBytes}));
  if (taken.bytes.empty() && !taken.end) return false;
  if (!taken.bytes.empty()) std::memcpy(self->buffer, taken.bytes.data(), taken.bytes.size());
  GTask* task = take_waiting(self);
  g_task_return_int(task, static_cast<gssize>(taken.bytes.size()));
  g_object_unref(task);
  return true;
}

gssize feed_stream_read(GInputStream*, void*, gsize, GCancellable*, GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "read it asynchronously");
  return -1;
}

void feed_stream_read_async(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                            GAsyncReadyCallback callback, gpointer user_data) {
  TovrinFeedStream* self = TOVRIN_FEED_STREAM(stream);
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  self->waiting = task;
  self->buffer = buffer;
  self->count = count;
  if (answer_waiting(self)) return;
  if (cancellable) {
    // Called at once when already stopped; the answer then waits for the loop's next turn.
    self->cancelled = g_cancellable_connect(cancellable, G_CALLBACK(+[](GCancellable*, gpointer data) {
                                              auto* feed = static_cast<std::shared_ptr<tovrin::shell::Feed>*>(data);
                                              (*feed)->let_go();
                                            }),
                                            self->feed, nullptr);
  }
}

gssize feed_stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

}  // namespace

static void tovrin_feed_stream_init(TovrinFeedStream* self) {
  self->feed = nullptr;
  self->waiting = nullptr;
  self->cancelled = 0;
}

static void tovrin_feed_stream_finalize(GObject* object) {
  TovrinFeedStream* self = TOVRIN_FEED_STREAM(object);
  if (self->feed) {
    (*self->feed)->on_change({});
    (*self->feed)->let_go();
    delete self->feed;
  }
  G_OBJECT_CLASS(tovrin_feed_stream_parent_class)->finalize(object);
}

static void tovrin_feed_stream_class_init(TovrinFeedStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tovrin_feed_stream_finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = feed_stream_read;
  stream->read_async = feed_stream_read_async;
  stream->read_finish = feed_stream_read_finish;
}

namespace tovrin::shell {

GInputStream* feed_stream_new(std::shared_ptr<Feed> feed) {
  auto* self = TOVRIN_FEED_STREAM(g_object_new(tovrin_feed_stream_get_type(), nullptr));
  self->feed = new std::shared_ptr<Feed>(feed);
  // The stream lives as long as the feed's wake can reach it: the wake is cleared when it goes.
  feed->on_change([self] {
    // A wake may come in after a stop; the waiting read is answered then.
    answer_waiting(self);
  });
  return G_INPUT_STREAM(self);
}

}  // namespace tovrin::shell
