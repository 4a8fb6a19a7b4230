/*
 * Performs one blocking HTTP request with libcurl and turns the outcome into a response or a typed
 * error. Each call sets up its own handle and a Transfer record on the stack, which libcurl hands
 * back to the callbacks as their user pointer. The callbacks stop a transfer by returning a value
 * libcurl takes as failure, and first set a flag in the record. Once the transfer is over,
 * http_send reads those flags before the libcurl code, so a deliberate stop is not reported as a
 * transport failure.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/http_transport.h"

namespace tovrin::platform {

namespace {

// State shared between http_send and its callbacks for one request. It borrows the request and the
// handle, so both must outlive the transfer.
struct Transfer {
  const HttpRequest* request;
  std::string body;
  bool too_large = false;
  bool ended = false;  // a callback of the request's ended it
  // The announced download size as last seen by on_transfer_info, kept for on_data to pass to
  // on_progress; 0 while unknown.
  curl_off_t expected = 0;
  CURL* curl = nullptr;
};

// The end of a final answer's headers (a blank line after a status of 200 or more).
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // libcurl delivers one header line per call. Only a bare "\r\n" or "\n" gets past this test;
  // other lines are accepted unread.
  if (n > 2 || (n == 2 && (data[0] != '\r' || data[1] != '\n')) || (n == 1 && data[0] != '\n')) return n;
  long status = 0;
  curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
  // The blank line after an interim answer such as 100 is skipped, as more headers follow it.
  if (status >= 200 && !transfer->request->on_head(status)) {
    transfer->ended = true;
    return 0;
  }
  return n;
}

// Hands each chunk to on_body when the request has one, and then neither the cap nor on_progress
// applies. Otherwise it collects the chunk in the record.
size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (transfer->request->on_body) {
    if (transfer->request->on_body(std::string_view(data, n))) return n;
    transfer->ended = true;
    return 0;
  }
  // Subtracting avoids overflow in a sum, and cannot wrap because the body never grows past
  // max_body. With a cap of 10 and 8 bytes held, a chunk of 3 exceeds the 2 left and is refused
  // whole. This also catches bodies whose length was not announced.
  if (n > transfer->request->max_body - transfer->body.size()) {
    transfer->too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  transfer->body.append(data, n);
  if (transfer->request->on_progress) {
    transfer->request->on_progress(transfer->body.size(), static_cast<std::uint64_t>(transfer->expected));
  }
  return n;
}

// libcurl calls this regularly during the transfer, even when no data arrives, so keep_going can
// end a stalled request. A nonzero return aborts it.
int on_transfer_info(void* user, curl_off_t download_total, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->expected = download_total;
  if (transfer->request->keep_going && !transfer->request->keep_going()) {
    transfer->ended = true;
    return 1;
  }
  return 0;
}

// Concurrent first requests wait here until the one initialisation is done.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl copies the text, so item may be a temporary. On failure the old list is untouched and
// still owned by list.
bool append(SlistPtr& list, const std::string& item) {
  curl_slist* grown = curl_slist_append(list.get(), item.c_str());
  if (!grown) return false;
  // The grown list begins with the old one: it takes over the ownership.
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

}  // namespace

std::expected<HttpResponse, HttpError> http_send(const HttpRequest& request) {
  global_init();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return std::unexpected(HttpError{HttpError::Kind::Transport, "could not start a request"});
  CURL* c = curl.get();
  Transfer transfer{&request, {}, false, false, 0, c};
  const HttpTransport transport = http_transport();

  // libcurl keeps pointers to these lists without copying them, so they must live until the
  // transfer has finished.
  SlistPtr headers, connect_to;
  for (const auto& [name, value] : request.headers) {
    if (!append(headers, name + ": " + value))
      return std::unexpected(HttpError{HttpError::Kind::Transport, "out of memory"});
  }
  // libcurl adds "Expect: 100-continue" to larger bodies; the services answer at once anyway.
  if (request.body && !append(headers, "Expect:"))
    return std::unexpected(HttpError{HttpError::Kind::Transport, "out of memory"});
  for (const auto& entry : transport.connect_to) {
    if (!append(connect_to, entry)) return std::unexpected(HttpError{HttpError::Kind::Transport, "out of memory"});
  }

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.plain_http ? "http,https" : "https");
  // Redirects may lead only to https, even when the request itself may use plain http.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!transport.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, transport.ca_file.c_str());
  if (connect_to) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method == "GET" ? nullptr : request.method.c_str());
  if (request.body) {
    // The bytes are not copied, so the request's body must stay unchanged during the transfer. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  } else if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // Without a stated size of 0, libcurl would try to read the body of this POST from its read
    // callback.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
  }
  // With no redirects allowed, a 3xx answer is returned to the caller like any other.
  if (request.max_redirects > 0) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.max_redirects);
  }
  if (request.total_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
  }
  if (request.connect_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  }
  if (request.low_speed_time.count() > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed_time.count()));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.low_speed_bytes);
  }
  // A body announced larger than the cap is refused before any of it is read.
  if (!request.on_body) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  if (request.on_head) {
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  // Progress reporting is off by default, and on_transfer_info would not be called without this.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_transfer_info);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  // Both ways of exceeding the cap meet here: an announced length refused by libcurl, and a chunk
  // refused by on_data.
  if (code == CURLE_FILESIZE_EXCEEDED || transfer.too_large) {
    return std::unexpected(HttpError{HttpError::Kind::TooLarge, "the response is too large"});
  }
  if (transfer.ended) return std::unexpected(HttpError{HttpError::Kind::Ended, "the request was ended"});
  if (code != CURLE_OK) return std::unexpected(HttpError{HttpError::Kind::Transport, curl_easy_strerror(code)});
  HttpResponse response;
  // An HTTP error status such as 404 still counts as a response; the caller judges it. The body is
  // empty when on_body took the data.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace tovrin::platform
