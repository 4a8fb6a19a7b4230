// Browser sign-in end to end: the opener plays the browser on a thread of its own, following the
// authorize address to the fake service and from there to the loopback callback.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <regex>
#include <thread>

#include "account/account_client.h"
#include "account/browser_sign_in.h"
#include "app/command_table.h"
#include "core/dispatcher.h"
#include "fake_account_service.h"
#include "platform/credential_store.h"
#include "support/net/secret_bus.h"
#include "support/net/test_dispatch.h"

namespace tovrin::account {
namespace {

// A status of 0 means that no page was reached.
struct BrowserVisit {
  int status = 0;
  std::string body;
};

// The parser also undoes the percent encoding, so redirect_to comes back as a plain address.
// Without a question mark, find gives npos, adding 1 wraps to 0, and the whole text is parsed as a
// query.
std::string query_value(const std::string& url, const std::string& name) {
  httplib::Params params;
  httplib::detail::parse_query_text(url.substr(url.find('?') + 1), params);
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

int callback_port(const std::string& authorize_url) {
  const std::string redirect = query_value(authorize_url, "redirect_to");
  std::smatch m;
  if (!std::regex_match(redirect, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/auth/callback)"))) return -1;
  return std::stoi(m[1]);
}

// Sends raw bytes to the loopback callback and reads the whole reply. Unless `keep_open`, the
// sending side is closed after the bytes, so the listener sees the request end at once.
std::string raw_exchange(int port, const std::string& bytes, const char* from_address = nullptr,
                         bool keep_open = false) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Binding first fixes the address the listener sees as its peer. The port stays 0, so the system
  // picks a free one.
  if (from_address) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from_address, &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(fd);
      return "<bind failed>";
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    // Markers in angle brackets keep these failures apart from an empty reply, which means that
    // the connection was made and closed without a byte.
    return "<refused>";
  }
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  // Closes only the sending direction; the reply can still come in on the same socket.
  if (!keep_open) shutdown(fd, SHUT_WR);
  // Reads until the other side closes the connection, so the call lasts as long as the listener
  // holds it open.
  std::string reply;
  char buffer[4096];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return reply;
}

// A local address other than loopback, to connect from; empty when the machine has none.
std::string non_loopback_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string found;
  for (auto* a = list; a && found.empty(); a = a->ifa_next) {
    // An interface may have no address at all, so the pointer is checked before the family is
    // read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    auto addr = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr;
    if ((ntohl(addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, text, sizeof text);
    found = text;
  }
  // The address was copied out as text, so the list can go.
  freeifaddrs(list);
  return found;
}

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::secret_bus()) GTEST_SKIP() << "no private Secret Service available";
    platform::delete_credential(kRefreshTokenTarget);
    config_ = *account_config();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, perhaps before its own join, and destroying a thread
    // that is still joinable ends the whole program.
    if (browser_.joinable()) browser_.join();
    platform::delete_credential(kRefreshTokenTarget);
  }

  // The opener: hands the address to `visit` on a thread of its own, as a browser would.
  UrlOpener browser(std::function<void(const std::string&)> visit) {
    return [this, visit](const std::string& url) -> std::expected<void, std::string> {
      // The opener returns at once and leaves the visit to the thread, because the sign-in can
      // only start waiting for the callback after the opener is done. A test that signs in again
      // must join first: assigning over a joinable thread ends the program.
      opened_ = url;
      browser_ = std::thread(visit, url);
      return {};
    };
  }

  // Shows the service the authorize address (so it knows the challenge) without following it.
  void authorize(const std::string& url) {
    // The client connects by IP address and does not load the fake's CA file, so certificate
    // checking is off.
    httplib::SSLClient service("127.0.0.1", service_.port());
    service.enable_server_certificate_verification(false);
    // The redirect in the reply is ignored. The visit matters only for the challenge it leaves
    // behind, without which the service would refuse the code later.
    service.Get(url.substr(url.find("/auth/v1/authorize")).c_str());
  }

  // Follows the authorize address to the service and its redirect to the callback.
  BrowserVisit follow(const std::string& url) {
    const std::string path = url.substr(url.find("/auth/v1/authorize"));
    httplib::SSLClient service("127.0.0.1", service_.port());
    service.enable_server_certificate_verification(false);
    auto to_callback = service.Get(path.c_str());
    if (!to_callback || to_callback->status != 302) return {};
    const std::string location = to_callback->get_header_value("Location");
    // The port comes from the authorize address, the path and query from the redirect, so the code
    // reaches the listener just as the service wrote it.
    httplib::Client loopback("127.0.0.1", callback_port(url));
    auto page = loopback.Get(location.substr(location.find("/auth/callback")).c_str());
    if (!page) return {};
    return {page->status, page->body};
  }

  test::FakeAccountService service_;
  AccountConfig config_;
  std::thread browser_;
  std::string opened_;
};

TEST_F(SignIn, SignInRefreshAndSignOutThroughTheCommands) {
  test::TestHost host;
  std::promise<BrowserVisit> visited;
  host.opener = [&](const std::string& url) -> std::expected<void, std::string> {
    opened_ = url;
    // The address is copied into the thread, since the reference ends when the opener returns. The
    // rest is captured by reference and outlives the thread, which is waited for through the
    // promise and joined in TearDown.
    browser_ = std::thread([&, url] { visited.set_value(follow(url)); });
    return {};
  };
  test::TestDispatch commands(host);

  auto session = commands.call("pemro_account_sign_in_google");
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(
      session->dump(),
      R"({"accessToken":"access-1","expiresAt":2000000000,"userId":"user-1","email":"u@example.com","isAnonymous":false})");
  // Waits for the browser's side: the command may answer before the page has been read completely.
  const auto page = visited.get_future().get();
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<h2>You're signed in to Tovrin</h2>"), std::string::npos);
  EXPECT_TRUE(service_.authorize_query_ok());
  EXPECT_EQ(platform::read_credential(kRefreshTokenTarget), "refresh-1");
  // The whole address is matched, parameter order and encoding included. The challenge is 43
  // characters long, the length of a SHA-256 hash (32 bytes) in base64url without padding.
  EXPECT_TRUE(std::regex_search(
      opened_,
      std::regex(
          R"(^https://testproj\.supabase\.co/auth/v1/authorize\?provider=google&redirect_to=http%3A%2F%2F127\.0\.0\.1%3A\d+%2Fauth%2Fcallback&code_challenge=[A-Za-z0-9_-]{43}&code_challenge_method=s256$)")))
      << opened_;

  auto refreshed = commands.call("pemro_account_refresh");
  ASSERT_TRUE(refreshed) << refreshed.error();
  // The service hands out access-2 only if refresh-1 was sent, so this also shows that the refresh
  // used the stored token.
  EXPECT_EQ((*refreshed)["accessToken"], "access-2");
  EXPECT_EQ(platform::read_credential(kRefreshTokenTarget), "refresh-2");

  EXPECT_EQ(
      commands.call("pemro_account_sign_out", R"({"accessToken":5})").error(),
      "invalid args `accessToken` for command `pemro_account_sign_out`: invalid type: integer `5`, expected a string");
  // Bad arguments are refused before the command does anything, so the token is still there.
  EXPECT_EQ(platform::read_credential(kRefreshTokenTarget), "refresh-2");
  auto out = commands.call("pemro_account_sign_out", R"({"accessToken":"access-2"})");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->is_null());
  EXPECT_EQ(service_.logout_headers(), std::vector<std::string>{"Bearer access-2"});
  EXPECT_FALSE(platform::read_credential(kRefreshTokenTarget));
  // Every token request is on this list, so there were no silent repeats.
  EXPECT_EQ(service_.grants(), (std::vector<std::string>{"pkce", "refresh_token"}));

  // Signed out: a refresh answers no session without asking the service.
  auto none = commands.call("pemro_account_refresh");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->is_null());
  EXPECT_EQ(service_.grants().size(), 2u);
}

TEST_F(SignIn, CallbackRequestsAreSortedOut) {
  struct Case {
    std::vector<std::string> before;  // requests answered 404 while the wait goes on
    std::string callback;
    const char* error;  // null: signed in
  };
  const std::string code513(513, 'c');
  // The first row sends a wrong path, a wrong method, a lower-case method, a trailing slash and an
  // empty request; none of them ends the wait. Its callback succeeds because error_description
  // alone is no failure. When `code` occurs twice the last one counts, as the service accepts only
  // the-code. `error` or `error_code` fails the sign-in, the latter even beside a good code, and
  // so does a missing code or one of 513 characters.
  const Case cases[] = {
      {{"GET /favicon.ico HTTP/1.1\r\n\r\n", "POST /auth/callback?code=the-code HTTP/1.1\r\n\r\n",
        "get /auth/callback?code=the-code HTTP/1.1\r\n\r\n", "GET /auth/callback/?code=the-code HTTP/1.1\r\n\r\n", ""},
       "GET /auth/callback?error_description=x&code=the-code&state=s HTTP/1.1\r\n\r\n",
       nullptr},
      {{}, "GET /auth/callback?code=first&code=the-code HTTP/1.1\r\n\r\n", nullptr},
      {{}, "GET /auth/callback?error=access_denied HTTP/1.1\r\n\r\n", "Sign-in didn't finish. Please try again."},
      {{},
       "GET /auth/callback?code=the-code&error_code=x HTTP/1.1\r\n\r\n",
       "Sign-in didn't finish. Please try again."},
      {{}, "GET /auth/callback?code=" + code513 + " HTTP/1.1\r\n\r\n", "Sign-in didn't finish. Please try again."},
      {{}, "GET /auth/callback HTTP/1.1\r\n\r\n", "Sign-in didn't finish. Please try again."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> replies;
    std::string callback_reply;
    // The thread uses the loop's variables by reference, which holds because it is joined before
    // they go away. The stray requests go out one after the other, each waiting for its reply,
    // before the real callback.
    auto result = sign_in_with_google(config_, browser([&](const std::string& url) {
                                        authorize(url);
                                        const int port = callback_port(url);
                                        for (const auto& request : c.before)
                                          replies.push_back(raw_exchange(port, request));
                                        callback_reply = raw_exchange(port, c.callback);
                                      }));
    // The replies belong to the thread until it is joined, and the next case needs browser_ free
    // again.
    browser_.join();
    for (const auto& reply : replies) EXPECT_TRUE(reply.starts_with("HTTP/1.1 404 Not Found\r\n")) << reply;
    // A failed sign-in gets status 200 and the same headers too; only the page text differs.
    EXPECT_TRUE(
        callback_reply.starts_with("HTTP/1.1 200 OK\r\ncontent-type: text/html; charset=utf-8\r\n"
                                   "cache-control: no-store\r\nreferrer-policy: no-referrer\r\n"))
        << callback_reply;
    if (c.error) {
      ASSERT_FALSE(result) << c.callback;
      EXPECT_EQ(result.error(), c.error);
      EXPECT_NE(callback_reply.find("<h2>Sign-in didn't finish</h2><p>Go back to Tovrin and try again.</p>"),
                std::string::npos);
    } else {
      ASSERT_TRUE(result) << c.callback << ": " << result.error();
      EXPECT_NE(callback_reply.find("<h2>You're signed in to Tovrin</h2>"), std::string::npos);
    }
  }
}

TEST_F(SignIn, ARequestWithoutItsBlankLineIsReadAfterItsTimeOut) {
  std::string reply;
  auto result = sign_in_with_google(
      config_, browser([&](const std::string& url) {
        authorize(url);
        // The request lacks its closing blank line and the sending side stays open, so nothing but
        // the listener's own time-out can end the read. What has arrived by then is enough to
        // finish the sign-in.
        reply = raw_exchange(callback_port(url), "GET /auth/callback?code=the-code HTTP/1.1\r\n", nullptr, true);
      }));
  browser_.join();
  EXPECT_TRUE(result) << result.error();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK")) << reply;
}

TEST_F(SignIn, ANonLoopbackPeerGetsNoReply) {
  const std::string address = non_loopback_address();
  if (address.empty()) GTEST_SKIP() << "no local address besides loopback";
  std::string foreign_reply;
  auto result = sign_in_with_google(
      config_, browser([&](const std::string& url) {
        authorize(url);
        // The foreign request carries the right code and comes first, so if it were accepted it
        // would complete the sign-in.
        foreign_reply =
            raw_exchange(callback_port(url), "GET /auth/callback?code=the-code HTTP/1.1\r\n\r\n", address.c_str());
        raw_exchange(callback_port(url), "GET /auth/callback?code=the-code HTTP/1.1\r\n\r\n");
      }));
  browser_.join();
  // Empty, and neither of the markers: the connection was made and then closed without an answer.
  EXPECT_EQ(foreign_reply, "");
  EXPECT_TRUE(result) << result.error();
  // Only the loopback callback reached the service.
  EXPECT_EQ(service_.grants().size(), 1u);
}

TEST_F(SignIn, EndsOnCancelTimeOutOrAClosedBrowserAndClosesItsPort) {
  // A cancel before the sign-in starts is forgotten.
  sign_in_cancelled = true;
  std::atomic<int> port = -1;
  // The opener only notes the port and nobody calls back, so the 300 milliseconds run out.
  auto timed_out = sign_in_with_google(config_, browser([&](const std::string& url) { port = callback_port(url); }),
                                       std::chrono::milliseconds(300));
  browser_.join();
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error(), "Sign-in timed out. Please try again.");
  // A refused connection shows that the listener is gone once the call returns.
  EXPECT_EQ(raw_exchange(port, "GET / HTTP/1.1\r\n\r\n"), "<refused>");

  test::TestHost host;
  host.opener = [&](const std::string& url) -> std::expected<void, std::string> {
    port = callback_port(url);
    port.notify_all();
    return {};
  };
  test::TestDispatch commands(host);
  // Cleared before the canceller starts, so it cannot take the port of the sign-in above.
  port = -1;
  // Runs beside the sign-in because that call blocks this thread. The wait lasts while the port is
  // -1 and returns at once if the opener has already set it, so the order in which the two threads
  // get there does not matter.
  std::thread cancel([&] {
    // The browser is opened after the sign-in has forgotten earlier cancels, so a cancel from
    // here on ends it.
    port.wait(-1);
    EXPECT_TRUE(commands.call("pemro_account_cancel_sign_in")->is_null());
  });
  auto cancelled = commands.call("pemro_account_sign_in_google");
  cancel.join();
  EXPECT_EQ(cancelled.error(), "Sign-in was cancelled.");
  EXPECT_EQ(raw_exchange(port, "GET / HTTP/1.1\r\n\r\n"), "<refused>");

  // The port is noted before the failure is returned, which shows that the listener is already
  // open by then and has to be closed on this path too.
  host.opener = [&](const std::string& url) -> std::expected<void, std::string> {
    port = callback_port(url);
    return std::unexpected(std::string("no browser"));
  };
  // The opener's own text, "no browser", does not appear in the answer.
  EXPECT_EQ(commands.call("pemro_account_sign_in_google").error(), "Could not open your browser for sign-in.");
  EXPECT_EQ(raw_exchange(port, "GET / HTTP/1.1\r\n\r\n"), "<refused>");
  // None of the three sign-ins got as far as asking for tokens.
  EXPECT_TRUE(service_.grants().empty());
}

TEST(AccountCommands, AFailedTaskAnswersItsFixedTextAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"pemro_account_sign_in_google", "Sign-in stopped unexpectedly."},
      {"pemro_account_refresh", "Sign-in stopped unexpectedly."},
      {"pemro_account_sign_out", "Sign-out stopped unexpectedly."},
  };
  for (const auto& [name, text] : cases) {
    const CommandEntry* entry = app::find_command(name);
    ASSERT_TRUE(entry) << name;
    // The answer is the command's fixed sentence; neither the 7 nor "boom" shows up in it.
    EXPECT_EQ(command_failure_text(*entry, 7, "boom"), text);
  }
}

TEST(AccountCommands, AnswerWithoutConfiguration) {
  // Clears the overrides so that no address or key is set from there.
  test::set_net_overrides({});
  test::TestHost host;
  // Shows that the sign-in gives up before it opens a browser.
  bool opened = false;
  host.opener = [&](const std::string&) -> std::expected<void, std::string> {
    opened = true;
    return {};
  };
  test::TestDispatch commands(host);
  EXPECT_EQ(commands.call("pemro_account_available"), json(false));
  EXPECT_EQ(commands.call("pemro_account_sign_in_google").error(),
            "Tovrin accounts are not configured for this build.");
  EXPECT_EQ(commands.call("pemro_account_refresh").error(), "Tovrin accounts are not configured for this build.");
  EXPECT_FALSE(opened);
  // Only this part needs the credential store; the checks around it run without one. Sign-out
  // succeeds and deletes the token even with no service to tell.
  if (test::secret_bus()) {
    ASSERT_TRUE(platform::write_credential(kRefreshTokenTarget, std::string("r1")));
    EXPECT_EQ(commands.call("pemro_account_sign_out", R"({"accessToken":"a"})"), json(nullptr));
    EXPECT_FALSE(platform::read_credential(kRefreshTokenTarget));
  }
  // Creating the fake sets the address and key. The same dispatcher now answers true, so the
  // configuration is looked up on each call and not kept from the first.
  test::FakeAccountService service;
  EXPECT_EQ(commands.call("pemro_account_available"), json(true));
}

}  // namespace
}  // namespace tovrin::account
