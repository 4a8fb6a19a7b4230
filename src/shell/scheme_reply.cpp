/*
 * Builds WebKit responses and finishes scheme requests with them. A string body is wrapped as
 * GBytes, the bytes as a reply stream, and all three finish_request forms end in respond, which
 * sets the status and headers. The wrappers hold references of their own, so the string and bytes
 * forms drop theirs once the call they make returns.
 */
#include "shell/scheme_reply.h"

#include <utility>

#include "shell/reply_stream.h"

namespace tovrin::shell {

namespace {

// Leaves the caller's reference to stream untouched. A size of -1 stands for an unknown length.
void respond(WebKitURISchemeRequest* request, int status, std::string_view content_type, GInputStream* stream,
             gint64 size, const std::vector<std::pair<std::string, std::string>>& extra_headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  // A string_view need not end in a null character, which the C calls below rely on.
  const std::string type(content_type);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  // Appended rather than replaced: an extra header repeating a name set above adds a second value.
  for (const auto& [name, value] : extra_headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

GBytes* bytes_of(std::string body) {
  // The string object itself goes on the heap, because a short string keeps its characters inside
  // the object and they must stay put. It is deleted with the last reference to the bytes.
  auto* owned = new std::string(std::move(body));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
}

void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string body,
                    const std::vector<std::pair<std::string, std::string>>& extra_headers,
                    std::function<void()> delivered) {
  GBytes* bytes = bytes_of(std::move(body));
  finish_request(request, status, content_type, bytes, extra_headers, std::move(delivered));
  // The stream made in the call above has its own reference, so the body outlives this one.
  g_bytes_unref(bytes);
}

void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, GBytes* bytes,
                    const std::vector<std::pair<std::string, std::string>>& extra_headers,
                    std::function<void()> delivered) {
  // The stream reads the body itself, which it frees when done: no second copy of a large answer.
  const gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = reply_stream_new(bytes, std::move(delivered));
  respond(request, status, content_type, stream, static_cast<gint64>(size), extra_headers);
  g_object_unref(stream);
}

void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, GInputStream* stream) {
  // The stream is not released here: the reference the caller came with is still the caller's to
  // drop.
  respond(request, status, content_type, stream, -1, {});
}

std::string request_path(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  // A missing or unparsable URL is answered as the root path.
  if (!parsed) return "/";
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

}  // namespace tovrin::shell
