#pragma once
// Answers requests to the app's own origin from the embedded front-end table: the fallbacks to
// the entry page, the content type, and the policy header of HTML pages.
#include <optional>
#include <string>
#include <string_view>

#include "config/context.h"

namespace tovrin::shell {

struct FrontEndReply {
  int status = 200;
  std::string content_type;
  std::string body;
  // The "Content-Security-Policy" header; set on HTML pages only.
  std::optional<std::string> policy;
};

// `request_path` is the path of the request URL (query and fragment may still be attached).
FrontEndReply serve_front_end(const config::Context& context, std::string_view request_path);

// The table key a request path names, before the fallbacks: "/" for the bare origin becomes
// "/index.html"; one trailing "/" is dropped; the path is percent-decoded.
std::string front_end_key(std::string_view request_path);

// The content type of an asset: recognised from the bytes where the format has a signature,
// otherwise from the extension of `key`.
std::string_view front_end_content_type(std::string_view key, std::string_view bytes);

// Percent-decodes `text`, replacing invalid UTF-8 with U+FFFD.
std::string percent_decode(std::string_view text);

}  // namespace tovrin::shell
