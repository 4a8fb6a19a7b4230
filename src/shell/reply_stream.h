#pragma once
// The body of a scheme's answer as WebKit reads it. WebKit hands each piece it reads to the page's
// process as a message of its own, and a message larger than a page of memory goes through shared
// memory made and unmapped for it, which on a busy machine costs far more than the copy: a 4 MB
// answer read 8 KB at a time took half a second of the shell's processor time. So the body is read
// in pieces that fit a message as they are.
#include <gio/gio.h>

#include <cstddef>
#include <functional>

namespace tovrin::shell {

// The most a read gives: a message with the piece and WebKit's own fields stays within 4 KB.
inline constexpr std::size_t kReplyPieceBytes = 3584;

// A stream of `bytes`, which it references (transfer full of the stream). `let_go` runs once WebKit
// lets the stream go: read to its end, or dropped with the page.
GInputStream* reply_stream_new(GBytes* bytes, std::function<void()> let_go = {});

}  // namespace tovrin::shell
