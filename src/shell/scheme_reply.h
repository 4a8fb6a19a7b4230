#pragma once
// Finishing a request of one of the shell's URI schemes. Every reply carries
// "Access-Control-Allow-Origin" for the app's origin and its content type in the header map too
// (WebKit checks the header, not only the response's own type, e.g. for streamed WebAssembly).
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin::shell {

inline constexpr const char* kAppOrigin = "tovrin://localhost";

// `delivered` runs once WebKit has read the whole body (or dropped it with the page).
void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string body,
                    const std::vector<std::pair<std::string, std::string>>& extra_headers = {},
                    std::function<void()> delivered = {});
// The same with the body's bytes, which the reply references and does not copy.
void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, GBytes* body,
                    const std::vector<std::pair<std::string, std::string>>& extra_headers = {},
                    std::function<void()> delivered = {});

// The same with a body read from `stream` as it comes, of a length not known beforehand.
void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, GInputStream* stream);

// A string's bytes, without a copy.
GBytes* bytes_of(std::string body);

// The path of the request's URL, still percent-encoded.
std::string request_path(WebKitURISchemeRequest* request);

}  // namespace tovrin::shell
