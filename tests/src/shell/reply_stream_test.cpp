#include "shell/reply_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin::shell {
namespace {

struct Read {
  GMainLoop* loop = nullptr;
  const int* let_go = nullptr;
  // Whether the stream was let go before its last read.
  bool let_go_early = false;
  std::vector<char> buffer = std::vector<char>(8192);
  std::string text;
  std::vector<gssize> pieces;
};

void read_next(GInputStream* stream, Read* read);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* read = static_cast<Read*>(data);
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  read->pieces.push_back(n);
  if (read->let_go && *read->let_go) read->let_go_early = true;
  if (n <= 0) {
    g_main_loop_quit(read->loop);
    return;
  }
  read->text.append(read->buffer.data(), static_cast<std::size_t>(n));
  read_next(G_INPUT_STREAM(source), read);
}

// As WebKit reads an answer: 8 KB asked for at a time, the next ask from the last one's callback.
void read_next(GInputStream* stream, Read* read) {
  g_input_stream_read_async(stream, read->buffer.data(), read->buffer.size(), G_PRIORITY_DEFAULT, nullptr, on_read,
                            read);
}

// Every answer comes back whole and byte for byte, in pieces no larger than a message takes as
// it is; its bytes go with the stream, and it says it was let go once, after the last read.
TEST(ReplyStream, GivesTheWholeBodyInPiecesThatFitAMessage) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kReplyPieceBytes, kReplyPieceBytes + 1, std::size_t{412} << 10}) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 7 % 251);
    bool freed = false;
    auto* owned = new std::string(body);
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
    int let_go = 0;
    GInputStream* stream = reply_stream_new(bytes, [&] { ++let_go; });
    g_bytes_unref(bytes);
    g_object_weak_ref(
        G_OBJECT(stream), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &freed);

    Read read;
    read.let_go = &let_go;
    read.loop = g_main_loop_new(nullptr, FALSE);
    read_next(stream, &read);
    g_main_loop_run(read.loop);
    g_main_loop_unref(read.loop);

    EXPECT_TRUE(read.text == body) << size;
    ASSERT_FALSE(read.pieces.empty());
    EXPECT_EQ(read.pieces.back(), 0) << "the end is a read of nothing, not a failure";
    EXPECT_EQ(read.pieces.size(), (size + kReplyPieceBytes - 1) / kReplyPieceBytes + 1) << size;
    for (gssize n : read.pieces) EXPECT_LE(static_cast<std::size_t>(n), kReplyPieceBytes);
    // A blocking read gives the same.
    char piece[16];
    EXPECT_EQ(g_input_stream_read(stream, piece, sizeof piece, nullptr, nullptr), 0);
    EXPECT_FALSE(read.let_go_early) << size;
    g_object_unref(stream);
    EXPECT_TRUE(freed) << size;
    EXPECT_EQ(let_go, 1) << size;
  }
}

// A stream dropped half read (the page gone) is let go as well, once.
TEST(ReplyStream, SaysItWasLetGoWhenDroppedHalfRead) {
  int let_go = 0;
  GBytes* bytes = g_bytes_new_take(g_malloc0(kReplyPieceBytes * 3), kReplyPieceBytes * 3);
  GInputStream* stream = reply_stream_new(bytes, [&] { ++let_go; });
  g_bytes_unref(bytes);
  char piece[kReplyPieceBytes];
  EXPECT_EQ(g_input_stream_read(stream, piece, sizeof piece, nullptr, nullptr), gssize{kReplyPieceBytes});
  EXPECT_EQ(let_go, 0);
  g_object_unref(stream);
  EXPECT_EQ(let_go, 1);
}

}  // namespace
}  // namespace tovrin::shell
