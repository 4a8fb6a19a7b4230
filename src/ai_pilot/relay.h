#pragma once
// An AI service's streamed answer read by the core for the page. WebKit hands the page each piece of
// a response as it read it from the network, and an answer sent as a hundred thousand tiny events
// cost the page far more than its text (half a minute for 100,000 characters). Read here, the
// answer reaches the page in few pieces, its events made fewer (event_runs.h).
//
// The page asks with {url, method, headers: [[name, value], ...], body}; the request goes where the
// page's own policy lets it reach: HTTPS anywhere, plain HTTP to this machine only, redirects not
// followed. It carries the page's origin, as the page's request did. Nothing of the request (its
// key above all) is written anywhere.
#include <expected>
#include <functional>
#include <string>

#include "core/json.h"
#include "platform/http_client.h"

namespace tovrin::ai_pilot {

// The request the page asks for, or why it is refused.
std::expected<platform::HttpRequest, std::string> relay_request(const json& asked, const std::string& origin);

// Where an answer goes as it comes: its status once its headers are in, then its body. Either
// answering false ends the request, as `keep_going` answering false does.
struct RelaySink {
  std::function<bool(long status)> head;
  std::function<bool(std::string_view bytes)> body;
  std::function<bool()> keep_going;
};

// Sends `request` on this thread and returns once the answer has ended, whole or not: an answer
// cut short, or one that never came, is seen in what the sink was given.
void relay(platform::HttpRequest request, RelaySink sink);

}  // namespace tovrin::ai_pilot
