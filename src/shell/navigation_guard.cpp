/*
 * Judges navigations from the parsed address alone, keeping no state between calls. parse_url
 * yields the UrlParts that both checks take, and frame_could_show also runs it on each source it
 * tries.
 */
#include "shell/navigation_guard.h"

#include <glib.h>

#include <algorithm>

namespace tovrin::shell {

bool allow_navigation(const UrlParts& target, const FrontEndOrigin& origin) {
  // Any other host on the app's scheme is another origin, where the page does not mount again.
  if (target.scheme == origin.scheme) return target.host == origin.host && target.port < 0;
  if (target.scheme == "http" || target.scheme == "https") {
    // With no http_host, every web address is refused here.
    return origin.http_host && target.host && *target.host == *origin.http_host;
  }
  return target.text == "about:blank";
}

bool frame_could_show(const UrlParts& target, std::string_view frame_sources) {
  if (target.text == "about:srcdoc") return true;
  if ((target.scheme != "http" && target.scheme != "https") || !target.host) return false;
  std::size_t at = 0;
  while (at < frame_sources.size()) {
    // The last entry has no space after it, so npos is clamped to the size: in a 35-character list
    // split at 17, the ends are 17 and 35.
    const std::size_t end = std::min(frame_sources.find(' ', at), frame_sources.size());
    auto source = parse_url(frame_sources.substr(at, end - at));
    if (source && source->scheme == target.scheme && source->host == target.host) return true;
    at = end + 1;
  }
  return false;
}

std::optional<UrlParts> parse_url(std::string_view text) {
  const std::string owned(text);
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return std::nullopt;
  UrlParts parts;
  parts.scheme = g_uri_get_scheme(uri);  // GLib lower-cases the scheme
  if (const char* host = g_uri_get_host(uri); host && *host) parts.host = host;
  parts.port = g_uri_get_port(uri);
  char* serialised = g_uri_to_string(uri);
  parts.text = serialised;
  g_free(serialised);
  g_uri_unref(uri);
  return parts;
}

}  // namespace tovrin::shell
