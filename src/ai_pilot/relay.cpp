/*
 * Turns a request described in JSON into a platform HTTP request, then sends it with the answer
 * streamed to the caller's sink. relay_request does all the checking, and its first refused part
 * ends it with a short reason and no request. relay checks nothing itself, so what it is given
 * should have come through relay_request.
 */
#include "ai_pilot/relay.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

namespace tovrin::ai_pilot {

namespace {

// A header name is a token; a value has no line break and no NUL. Headers the client sets itself,
// or that would say where the request goes, are not the page's to set.
bool token(const std::string& text) {
  if (text.empty()) return false;
  for (const unsigned char c : text) {
    // The two bounds shut out controls, space, DEL and non-ASCII bytes; the list holds the
    // separators HTTP keeps out of names.
    if (c <= 0x20 || c >= 0x7F ||
        std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  return true;
}

// Takes a copy to lowercase in place, because header names ignore case and "HOST" must be refused
// like "host".
bool own_header(std::string name) {
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "host" || name == "origin" || name == "content-length" || name == "transfer-encoding" ||
         name == "connection" || name == "expect" || name == "cookie";
}

// HTTPS anywhere; plain HTTP to this machine only, by the names the page's policy allows.
std::expected<bool, std::string> reachable(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return std::unexpected("not an address");
  char* scheme = nullptr;
  char* host = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
  // Copied before curl frees its strings. A part that is null becomes empty and matches none of
  // the allowed forms below.
  const std::string s = scheme ? scheme : "", h = host ? host : "";
  curl_free(scheme);
  curl_free(host);
  // The bool says whether the request uses plain HTTP, so false is a success here and a refusal is
  // the error at the end.
  if (s == "https") return false;
  if (s == "http" && (h == "localhost" || h == "127.0.0.1")) return true;
  return std::unexpected("not an address the page may reach");
}

}  // namespace

std::expected<platform::HttpRequest, std::string> relay_request(const json& asked, const std::string& origin) {
  if (!asked.is_object()) return std::unexpected("no request");
  const auto url = asked.find("url");
  const auto method = asked.find("method");
  const auto headers = asked.find("headers");
  const auto body = asked.find("body");
  if (url == asked.end() || !url->is_string()) return std::unexpected("no address");
  if (method == asked.end() || !method->is_string() || (*method != "POST" && *method != "GET"))
    return std::unexpected("not a method the page may use");
  const auto plain = reachable(url->get<std::string>());
  if (!plain) return std::unexpected(plain.error());
  platform::HttpRequest request;
  request.url = url->get<std::string>();
  request.method = method->get<std::string>();
  request.plain_http = *plain;
  // The page can't add a second Origin, since own_header refuses that name.
  request.headers.emplace_back("Origin", origin);
  if (headers != asked.end()) {
    if (!headers->is_array()) return std::unexpected("headers are not a list");
    for (const auto& header : *headers) {
      if (!header.is_array() || header.size() != 2 || !header[0].is_string() || !header[1].is_string())
        return std::unexpected("a header is not a name and a value");
      const auto name = header[0].get<std::string>(), value = header[1].get<std::string>();
      // The length of 3 keeps the NUL in the set; built from the bare literal, the view would end
      // before it. A line break let through could begin another header.
      if (!token(name) || own_header(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return std::unexpected("a header the page may not send");
      request.headers.emplace_back(name, value);
    }
  }
  // A null body counts the same as none.
  if (body != asked.end() && !body->is_null()) {
    if (!body->is_string()) return std::unexpected("the body is not text");
    request.body = body->get<std::string>();
  }
  return request;
}

void relay(platform::HttpRequest request, RelaySink sink) {
  request.on_head = std::move(sink.head);
  request.on_body = std::move(sink.body);
  request.keep_going = std::move(sink.keep_going);
  // Only the first address went through reachable, and a redirect could lead to one it would have
  // refused.
  request.max_redirects = 0;
  static_cast<void>(platform::http_send(request));
}

}  // namespace tovrin::ai_pilot
