#pragma once
// The page's AI requests made by the core (ai_pilot/relay.h), on "ipc://localhost/.ai-relay": the
// call's body is the request; the reply, answered at once, is the answer's status on a line of its
// own and then its body as it comes, a 2xx answer's events made fewer (feed_stream.h); the body
// ends where the answer did, also when it broke off, and is empty when none came. A refused request
// is answered 400 with the reason.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace tovrin::shell {

inline constexpr std::string_view kAiRelayPath = ".ai-relay";

void start_ai_relay(WebKitURISchemeRequest* request, std::string body);

}  // namespace tovrin::shell
