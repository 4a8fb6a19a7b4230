#pragma once
// Blocking HTTPS requests through libcurl: the system's CA store, no plain HTTP unless asked for,
// bounded in time and in the size of the body read, or handed over as it comes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
  // Plain HTTP as well; the caller has checked where it goes.
  bool plain_http = false;
  // Set: the status once the answer's headers are in, then the body as it comes instead of kept
  // (`max_body` does not apply). Either answering false ends the transfer.
  std::function<bool(long status)> on_head;
  std::function<bool(std::string_view bytes)> on_body;
  // Asked now and then while the transfer runs, also while nothing comes; false ends it.
  std::function<bool()> keep_going;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpError {
  // Ended: one of the request's callbacks ended it.
  enum class Kind { Transport, TooLarge, Ended };
  Kind kind;
  std::string message;  // libcurl's description, for the callers that report one
};

std::expected<HttpResponse, HttpError> http_send(const HttpRequest& request);

}  // namespace tovrin::platform
