#pragma once
// Which addresses the main window may show: only the embedded front-end's own origin and
// "about:blank". Every other navigation is refused, silently.
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::shell {

// A navigation target as URL parsing leaves it: the scheme in lower case, the host when the URL
// has one, the port when it names one (-1 otherwise), and the whole serialised text.
struct UrlParts {
  std::string scheme;
  std::optional<std::string> host;
  std::string text;
  int port = -1;
};

// Where the front-end is served: its own scheme under one host. `http_host` is the host under
// which the same front-end would be served over http and https; absent when the shell serves it
// only through its own scheme.
struct FrontEndOrigin {
  std::string_view scheme;
  std::string_view host;
  std::optional<std::string_view> http_host;
};

// The origin this shell uses: WebKitGTK serves the front-end through the custom scheme only.
// An http(s) form would go to the network, so none is admitted.
inline constexpr std::string_view kAppScheme = "tovrin";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr FrontEndOrigin kShellOrigin{kAppScheme, kAppHost, std::nullopt};

bool allow_navigation(const UrlParts& target, const FrontEndOrigin& origin = kShellOrigin);

// Whether a navigation could be one of the page's frames rather than the main frame: an inline
// frame document, or a web address on an origin of `frame_sources` (the page policy's "frame-src"
// list, the only origins its frames may show). WebKitGTK does not tell at the policy step which
// frame navigates, so every other web address is the main frame leaving the front-end and is
// refused there, before its request is made.
bool frame_could_show(const UrlParts& target, std::string_view frame_sources);

// Parses an absolute URL; nullopt when it does not parse (such a target is refused).
std::optional<UrlParts> parse_url(std::string_view text);

}  // namespace tovrin::shell
