#pragma once
// Blocking HTTPS requests through libcurl: the system's CA store, no plain HTTP, bounded in time
// and in the size of the body read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::platform {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent in this order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::string user_agent;
  // Zero: no limit of that kind.
  std::chrono::milliseconds total_timeout{0};
  std::chrono::milliseconds connect_timeout{0};
  // The transfer is given up when it stays below `low_speed_bytes` per second for this long.
  std::chrono::seconds low_speed_time{0};
  long low_speed_bytes = 0;
  // HTTPS redirects followed; zero: none.
  long max_redirects = 0;
  std::size_t max_body = 16 * 1024 * 1024;
  // Called as the body arrives with the bytes so far and the announced length (0 when unknown).
  std::function<void(std::size_t received, std::uint64_t expected)> on_progress;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpError {
  enum class Kind { Transport, TooLarge };
  Kind kind;
  std::string message;  // libcurl's description, for the callers that report one
};

std::expected<HttpResponse, HttpError> http_send(const HttpRequest& request);

}  // namespace tovrin::platform
