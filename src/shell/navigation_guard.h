#pragma once
// Which addresses the main window may show: only the embedded front-end's own origin. Every other
// navigation is refused, silently. Inline documents ("about:blank", "about:srcdoc") pass the
// policy step for the page's frames; the main frame is kept from them by a script of the shell.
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

// WebKitGTK's policy step does not say which frame navigates, and an inline document is never
// requested, so no later step sees it either. This script, run at the start of the app's page in
// the main frame and in a world of its own (the page's scripts cannot reach its listener, and it
// listens first), cancels any navigation the page starts towards an "about:" address. It needs the
// web view's NavigationAPI feature; navigations the shell itself starts are not cancelable.
inline constexpr std::string_view kMainFrameGuardWorld = "tovrin-navigation-guard";
inline constexpr std::string_view kMainFrameGuardScript =
    "navigation.addEventListener('navigate', (event) => {"
    " if (/^about:/i.test(event.destination.url)) event.preventDefault(); }, true);";

// Parses an absolute URL; nullopt when it does not parse (such a target is refused).
std::optional<UrlParts> parse_url(std::string_view text);

}  // namespace tovrin::shell
