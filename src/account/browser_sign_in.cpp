/*
 * Signs a user in through the system browser. sign_in_with_google first binds a loopback listener,
 * because the port it gets is part of the address the browser is sent to. wait_for_callback then
 * polls that listener until a request for the callback path settles the matter, the time runs out
 * or the shared sign_in_cancelled flag is set. The code from the callback is exchanged together
 * with the PKCE verifier, and the account client turns the reply into a session.
 */
#include "account/browser_sign_in.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "base/error_or.h"
#include "base/utf8.h"

namespace tovrin::account {

std::atomic<bool> sign_in_cancelled{false};

namespace {

constexpr std::size_t kMaxRequestBytes = 16383;
constexpr std::size_t kReadChunk = 1024;
constexpr std::size_t kMaxCodeBytes = 512;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

constexpr std::string_view kPageHead =
    "<!doctype html><meta charset=utf-8><title>Tovrin</title><body style=\"font-family:system-ui;background:#111;"
    "color:#eee;display:grid;place-items:center;height:100vh;margin:0\"><div style=\"text-align:center\">";
constexpr std::string_view kSuccessBody =
    "<h2>You're signed in to Tovrin</h2><p>You can close this tab and go back to Tovrin.</p></div>";
constexpr std::string_view kFailureBody = "<h2>Sign-in didn't finish</h2><p>Go back to Tovrin and try again.</p></div>";

// Closes its descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice, and by the second time the number might belong
  // to something else.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string base64url(const unsigned char* data, std::size_t size) {
  // 32 bytes need 4 * ((32 + 2) / 3) = 44 characters, plus one for the terminating zero that
  // EVP_EncodeBlock writes. The resize drops that zero, and stripping the single "=" leaves 43.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (auto& c : out) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return out;
}

bool is_loopback(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  }
  return false;
}

void write_callback_reply(int fd, std::string_view status, std::string_view body) {
  const std::string reply = fmt::format(
      "HTTP/1.1 {}\r\ncontent-type: text/html; charset=utf-8\r\ncache-control: no-store\r\n"
      "referrer-policy: no-referrer\r\ncontent-length: {}\r\nconnection: close\r\n\r\n{}",
      status, body.size(), body);
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a closed connection
    // into an error return; otherwise SIGPIPE could end the process.
    const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the browser went away; nothing to tell it
    sent += static_cast<std::size_t>(n);
  }
}

std::string read_request(int fd) {
  std::string buffer;
  buffer.reserve(2048);
  char chunk[kReadChunk];
  // The size is checked before each read, so the buffer can end up at 16383 + 1024 = 17407 bytes.
  // Searching the whole buffer each time finds a blank line that was split between two reads.
  // Whatever has arrived is returned, complete or not.
  while (buffer.size() <= kMaxRequestBytes && buffer.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;  // closed, failed or timed out
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return buffer;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // "a%2Fb+c" becomes "a/b c". An escape that is cut short or has no valid hex digits, such as
  // "%4" at the end or "%zz", is kept as it stands.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct ParsedTarget {
  std::string path;
  std::string query;
};

// The request target as part of "http://127.0.0.1:<port>", parsed and normalised by libcurl.
std::optional<ParsedTarget> parse_target(std::uint16_t port, const std::string& target) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return std::nullopt;
  const std::string text = fmt::format("http://127.0.0.1:{}{}", port, target);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  ParsedTarget out;
  char* part = nullptr;
  if (curl_url_get(url.get(), CURLUPART_PATH, &part, 0) != CURLUE_OK) return std::nullopt;
  out.path = part;
  curl_free(part);
  // An address without a query makes this call fail, which is no error here: the query just stays
  // empty. The strings libcurl hands out belong to the caller, so each is copied and then freed.
  if (curl_url_get(url.get(), CURLUPART_QUERY, &part, 0) == CURLUE_OK) {
    out.query = part;
    curl_free(part);
  }
  return out;
}

// NotIt keeps the wait going, while Failed and Code both end the sign-in.
enum class Callback { NotIt, Failed, Code };

struct CallbackOutcome {
  Callback kind = Callback::NotIt;
  std::string code;
};

// Looks at the request line alone, so headers play no part. Anything but a GET for the callback
// path, such as a browser asking for an icon, comes back as NotIt.
CallbackOutcome read_callback(std::uint16_t port, const std::string& request) {
  const std::string text = base::lossy_utf8(request);
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> words;
  for (std::size_t i = 0; i < line.size();) {
    const auto start = line.find_first_not_of(" \t\v\f\r", i);
    if (start == std::string::npos) break;
    const auto end = line.find_first_of(" \t\v\f\r", start);
    words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    i = end == std::string::npos ? line.size() : end;
  }
  if (words.size() < 2 || words[0] != "GET") return {};
  auto target = parse_target(port, words[1]);
  if (!target || target->path != "/auth/callback") return {};
  // From here on the request is for the callback path, so it ends the sign-in: without a usable
  // code the outcome stays Failed.
  CallbackOutcome outcome{Callback::Failed, {}};
  bool failed = false;
  std::optional<std::string> code;
  std::string_view query = target->query;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    const std::string name = percent_decode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1));
    // An empty or overlong code is passed over and doesn't replace an earlier good one; of several
    // good ones the last counts. An error parameter wins over a code, wherever it stands in the
    // query.
    if (name == "code" && !value.empty() && value.size() <= kMaxCodeBytes) code = value;
    else if (name == "error" || name == "error_code") failed = true;
  }
  if (code && !failed) {
    outcome.kind = Callback::Code;
    outcome.code = std::move(*code);
  }
  return outcome;
}

std::expected<std::string, std::string> wait_for_callback(int listener, std::uint16_t port,
                                                          std::chrono::milliseconds wait) {
  // A blocking accept would hold the loop until somebody connects, and neither the deadline nor a
  // cancel would be noticed.
  const int flags = fcntl(listener, F_GETFL);
  if (flags < 0 || fcntl(listener, F_SETFL, flags | O_NONBLOCK) < 0) {
    return std::unexpected(std::string("Could not start sign-in."));
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(std::string("Sign-in timed out. Please try again."));
    }
    if (sign_in_cancelled.load()) return std::unexpected(std::string("Sign-in was cancelled."));
    sockaddr_storage peer{};
    socklen_t peer_len = sizeof peer;
    Fd conn(::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC));
    // Every accept failure is treated like an empty queue; the deadline bounds the retries.
    if (conn.get() < 0) {
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    if (!is_loopback(peer)) continue;  // closed without a word
    const int conn_flags = fcntl(conn.get(), F_GETFL);
    // The timeouts set below have an effect only on a blocking socket.
    if (conn_flags >= 0) fcntl(conn.get(), F_SETFL, conn_flags & ~O_NONBLOCK);
    // Five seconds apply to each single recv or send, not to the whole exchange. A connection that
    // stays silent is given up after that time, gets the 404 and lets the loop go on.
    timeval timeout{5, 0};
    setsockopt(conn.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(conn.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const auto outcome = read_callback(port, read_request(conn.get()));
    switch (outcome.kind) {
      // The continue belongs to the outer loop: conn is closed and the next connection is awaited.
      case Callback::NotIt: write_callback_reply(conn.get(), "404 Not Found", ""); continue;
      case Callback::Code:
        write_callback_reply(conn.get(), "200 OK", std::string(kPageHead) + std::string(kSuccessBody));
        return outcome.code;
      case Callback::Failed:
        write_callback_reply(conn.get(), "200 OK", std::string(kPageHead) + std::string(kFailureBody));
        return std::unexpected(std::string("Sign-in didn't finish. Please try again."));
    }
  }
}

}  // namespace

std::string form_encode(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// The hash covers the verifier's text, not the random bytes behind it, since the text is what the
// service receives and hashes for comparison. The 32-byte digest again gives 43 characters.
std::string pkce_challenge(std::string_view verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
  return base64url(digest, size);
}

std::expected<Pkce, std::string> make_pkce() {
  std::array<unsigned char, 32> random{};
  // A failure has to stop the sign-in, because the array starts out as zeros and could otherwise
  // yield a predictable verifier.
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    return std::unexpected(std::string("Could not start sign-in securely."));
  }
  Pkce pkce;
  pkce.verifier = base64url(random.data(), random.size());
  pkce.challenge = pkce_challenge(pkce.verifier);
  return pkce;
}

std::expected<AccountSession, std::string> sign_in_with_google(const AccountConfig& config, const UrlOpener& open,
                                                               std::chrono::milliseconds wait) {
  // A cancel left over from an earlier attempt would end this one at its first check. One that
  // arrives after this line stays set until the wait sees it.
  sign_in_cancelled.exchange(false);
  // The listener is closed on every way out from here on.
  Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return std::unexpected(std::string("Could not start sign-in."));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back into address. Since
  // listen comes before the browser is opened, an early callback waits in the queue.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 16) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::unexpected(std::string("Could not start sign-in."));
  }
  const std::uint16_t port = ntohs(address.sin_port);
  auto pkce = TOVRIN_TRY(make_pkce());
  // The configured address has been checked to be a bare https origin, so the query can be
  // appended as text.
  const std::string redirect = fmt::format("http://127.0.0.1:{}/auth/callback", port);
  const std::string url =
      fmt::format("{}/auth/v1/authorize?provider=google&redirect_to={}&code_challenge={}&code_challenge_method=s256",
                  config.base_url, form_encode(redirect), form_encode(pkce.challenge));
  if (!open(url)) return std::unexpected(std::string("Could not open your browser for sign-in."));
  auto code = TOVRIN_TRY(wait_for_callback(listener.get(), port, wait));
  json body = json::object();
  body["auth_code"] = code;
  // The browser's address carried only the challenge. The verifier is sent here for the first
  // time, so a code seen by someone else can't be exchanged without it.
  body["code_verifier"] = pkce.verifier;
  return session_from_tokens(request_tokens(config, "token?grant_type=pkce", body));
}

}  // namespace tovrin::account
