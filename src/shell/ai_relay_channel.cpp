#include "shell/ai_relay_channel.h"

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "ai_pilot/relay.h"
#include "shell/feed_stream.h"
#include "shell/scheme_reply.h"

namespace tovrin::shell {

void start_ai_relay(WebKitURISchemeRequest* request, std::string body) {
  auto asked = ai_pilot::relay_request(json::parse(body, nullptr, false), kAppOrigin);
  if (!asked) {
    finish_request(request, 400, "text/plain; charset=utf-8", asked.error());
    return;
  }
  auto feed = std::make_shared<Feed>();
  GInputStream* stream = feed_stream_new(feed);
  finish_request(request, 200, "application/octet-stream", stream);
  g_object_unref(stream);
  // The status on a line of its own, then the body; a 2xx answer's events are made fewer.
  ai_pilot::RelaySink sink;
  sink.head = [feed](long status) {
    const bool wrote = feed->write(std::to_string(status) + "\n");
    if (status >= 200 && status < 300) feed->events_follow();
    return wrote;
  };
  sink.body = [feed](std::string_view bytes) { return feed->write(bytes); };
  sink.keep_going = [feed] { return !feed->gone(); };
  // A thread of its own: an answer may stream for minutes, and stops once the page lets it go.
  try {
    std::thread([feed, http = std::move(*asked), sink = std::move(sink)]() mutable {
      ai_pilot::relay(std::move(http), std::move(sink));
      feed->close();
    }).detach();
  } catch (const std::system_error&) {
    feed->close();
  }
}

}  // namespace tovrin::shell
