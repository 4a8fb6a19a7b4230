/*
 * Serves a block of bytes as a GInputStream in capped pieces and reports when the stream is
 * destroyed. reply_stream_new references the bytes and stores the callback; the plain and the
 * asynchronous read then share one copying routine and one position. Finalizing, when the last
 * reference goes, releases the bytes and runs the callback, whether or not the end was reached.
 */
#include "shell/reply_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

G_DECLARE_FINAL_TYPE(TovrinReplyStream, tovrin_reply_stream, TOVRIN, REPLY_STREAM, GInputStream)

struct _TovrinReplyStream {
  GInputStream parent_instance;
  GBytes* bytes;
  // Bytes given so far. It never passes the size of the bytes, so the unsigned size - at cannot
  // wrap.
  gsize at;
  // A pointer, since GObject zero-fills the instance and runs no C++ constructor or destructor for
  // its fields.
  std::function<void()>* let_go;
};

G_DEFINE_TYPE(TovrinReplyStream, tovrin_reply_stream, G_TYPE_INPUT_STREAM)

static gssize reply_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
  TovrinReplyStream* self = TOVRIN_REPLY_STREAM(stream);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(self->bytes, &size));
  // The least of the room offered, the bytes left and the piece cap. With 8000 bytes and a large
  // buffer the reads give 3584, 3584, 832 and then 0, which marks the end.
  const gsize n = std::min({count, size - self->at, gsize{tovrin::shell::kReplyPieceBytes}});
  if (n) std::memcpy(buffer, data + self->at, n);
  self->at += n;
  return static_cast<gssize>(n);
}

// Answered on the loop's next turn, as a memory stream does, rather than from a thread of its own.
static void reply_stream_read_async(GInputStream* stream, void* buffer, gsize count, int priority,
                                    GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  // The copy into buffer happens here, before the call returns; only the count waits for the
  // callback.
  g_task_return_int(task, reply_stream_read(stream, buffer, count, cancellable, nullptr));
  g_object_unref(task);
}

static gssize reply_stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

static void tovrin_reply_stream_init(TovrinReplyStream*) {}

static void tovrin_reply_stream_finalize(GObject* object) {
  TovrinReplyStream* self = TOVRIN_REPLY_STREAM(object);
  g_bytes_unref(self->bytes);
  if (self->let_go) {
    // An empty function is stored when the caller gave none, and calling that would throw.
    if (*self->let_go) (*self->let_go)();
    delete self->let_go;
  }
  G_OBJECT_CLASS(tovrin_reply_stream_parent_class)->finalize(object);
}

static void tovrin_reply_stream_class_init(TovrinReplyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tovrin_reply_stream_finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = reply_stream_read;
  stream->read_async = reply_stream_read_async;
  stream->read_finish = reply_stream_read_finish;
}

namespace tovrin::shell {

GInputStream* reply_stream_new(GBytes* bytes, std::function<void()> let_go) {
  auto* self = TOVRIN_REPLY_STREAM(g_object_new(tovrin_reply_stream_get_type(), nullptr));
  self->bytes = g_bytes_ref(bytes);
  self->let_go = new std::function<void()>(std::move(let_go));
  return G_INPUT_STREAM(self);
}

}  // namespace tovrin::shell
