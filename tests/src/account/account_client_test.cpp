/*
 * Checks how account settings, token replies and sessions are read, then runs refresh, token
 * requests and sign-out against a fake HTTPS service. The plain tests need no service. Those on
 * the fixture share one stored refresh token, which they set before the call and read back after
 * it, because what happens to that token is as much the result as the answer itself. The fake
 * keeps its canned reply and its records for the length of a test, so loops over cases set the
 * reply anew or compare counts.
 */
#include "account/account_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "fake_account_service.h"
#include "platform/credential_store.h"
#include "support/net/secret_bus.h"

namespace tovrin::account {
namespace {

using test::CannedReply;

// Whole seconds since the epoch, the unit in which the sessions below express their expiry.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(AccountConfig, AcceptsOnlyAnHttpsProjectAddressAndAKey) {
  struct Case {
    const char* url;
    const char* key;
    const char* expected;  // null: not configured
  };
  // Outer blanks and trailing slashes are dropped before the check, so the second row yields the
  // same address as the first. The refused rows each break one thing: the scheme, an upper-case
  // letter, a hyphen, an empty project name, the domain, a key of blanks only, and finally
  // everything being empty.
  const Case cases[] = {
      {"https://abc123.supabase.co", "k", "https://abc123.supabase.co"},
      {"  https://abc123.supabase.co///  ", " k ", "https://abc123.supabase.co"},
      {"http://abc123.supabase.co", "k", nullptr},
      {"https://Abc123.supabase.co", "k", nullptr},
      {"https://abc-123.supabase.co", "k", nullptr},
      {"https://.supabase.co", "k", nullptr},
      {"https://abc123.supabase.com", "k", nullptr},
      {"https://abc123.supabase.co", "   ", nullptr},
      {"", "", nullptr},
  };
  for (const auto& c : cases) {
    auto config = account_config(config::AccountSettings{c.url, c.key});
    if (c.expected) {
      ASSERT_TRUE(config) << c.url;
      EXPECT_EQ(config->base_url, c.expected);
      EXPECT_EQ(config->api_key, "k");
    } else {
      ASSERT_FALSE(config) << c.url;
      EXPECT_EQ(config.error(), "Tovrin accounts are not configured for this build.");
    }
  }
  // The project name may have 64 characters; one more is refused.
  const std::string reference64(64, 'a'), reference65(65, 'a');
  EXPECT_TRUE(account_config(config::AccountSettings{"https://" + reference64 + ".supabase.co", "k"}));
  EXPECT_FALSE(account_config(config::AccountSettings{"https://" + reference65 + ".supabase.co", "k"}));
}

TEST(TokenReply, IsReadStrictly) {
  struct Case {
    const char* text;
    bool readable;
  };
  // A field that is read may occur only once, while the unknown `x` may repeat. Null is fine for
  // the optional expires_in and is_anonymous but not for a token or the user. 3600.0 fails because
  // it is not written as an integer, and 9223372036854775808 because it is one more than a signed
  // 64-bit integer holds. White space may follow the object, other text may not.
  const Case cases[] = {
      {R"({"access_token":"a","refresh_token":"r","user":{"id":"u"}})", true},
      {R"({"access_token":"a","refresh_token":"r","expires_in":null,"user":{"id":"u","is_anonymous":null},"x":1,"x":2})",
       true},
      {R"({"access_token":"a","refresh_token":"r","user":{"id":"u"}}  )"
       "\n",
       true},
      {R"({"access_token":"a","access_token":"b","refresh_token":"r","user":{"id":"u"}})", false},
      {R"({"access_token":"a","refresh_token":"r","user":{"id":"u","id":"v"}})", false},
      {R"({"access_token":"a","refresh_token":"r","expires_in":3600.0,"user":{"id":"u"}})", false},
      {R"({"access_token":"a","refresh_token":"r","expires_at":9223372036854775808,"user":{"id":"u"}})", false},
      {R"({"access_token":"a","refresh_token":"r","user":null})", false},
      {R"({"access_token":"a","user":{"id":"u"}})", false},
      {R"({"access_token":null,"refresh_token":"r","user":{"id":"u"}})", false},
      {R"({"access_token":"a","refresh_token":"r","user":{"id":"u","is_anonymous":"no"}})", false},
      {R"({"access_token":"a","refresh_token":"r","user":{"id":"u"}} x)", false},
      {R"([])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_token_response(c.text).has_value(), c.readable) << c.text;
  auto full = read_token_response(
      R"({"access_token":"a","refresh_token":"r","expires_in":-5,"user":{"id":"u","email":"e@x","is_anonymous":true}})");
  ASSERT_TRUE(full);
  // A negative lifetime is passed on as it came; reading the reply does not judge it.
  EXPECT_EQ(full->expires_in, -5);
  EXPECT_EQ(full->user.email, "e@x");
  EXPECT_TRUE(full->user.is_anonymous);
}

TEST(Session, ExpiryComesFromExpiresAtThenExpiresInThenAnHour) {
  TOVRIN_REQUIRE_SECRET_BUS();
  // Builds a session from a reply that differs only in its two expiry fields: `in` is a lifetime
  // in seconds, `at` a point in time.
  auto issued = [](std::optional<std::int64_t> in, std::optional<std::int64_t> at) {
    TokenResponse tokens{"a", "r", in, at, {"u", std::nullopt, false}};
    return session_from_tokens(TokenResult(tokens));
  };
  // With both given, the point in time wins: 1234, not now plus 60.
  EXPECT_EQ(issued(60, 1234)->expires_at, 1234);
  // Taken before the sessions are made, so it is a lower bound that holds even when the clock
  // moves on a second in between.
  const auto before = now();
  EXPECT_GE(issued(std::nullopt, std::nullopt)->expires_at, before + 3600);
  EXPECT_LE(issued(std::nullopt, std::nullopt)->expires_at, now() + 3600);
  EXPECT_GE(issued(100, std::nullopt)->expires_at, before + 100);
  // Saturates instead of wrapping round to the past.
  EXPECT_EQ(issued(std::numeric_limits<std::int64_t>::max(), std::nullopt)->expires_at,
            std::numeric_limits<std::int64_t>::max());
  // An expiry long past is kept as it is. The text comparison also fixes the order of the JSON
  // fields, and a missing email appears as null instead of being left out.
  auto session = issued(std::nullopt, 5);
  EXPECT_EQ(session_json(*session).dump(),
            R"({"accessToken":"a","expiresAt":5,"userId":"u","email":null,"isAnonymous":false})");
}

// The fake service is a member, so its constructor has already redirected the network settings
// when SetUp asks for the configuration. The stored token is removed on both sides of a test, so
// that none starts with another's leftovers.
class AccountService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::secret_bus()) GTEST_SKIP() << "no private Secret Service available";
    platform::delete_credential(kRefreshTokenTarget);
    config_ = *account_config();
  }
  void TearDown() override { platform::delete_credential(kRefreshTokenTarget); }

  test::FakeAccountService service_;
  AccountConfig config_;
};

TEST_F(AccountService, RefreshClassifiesTheReplies) {
  const std::string valid = R"({"access_token":"a2","refresh_token":"r2","user":{"id":"u"}})";
  struct Case {
    std::optional<CannedReply> reply;
    const char* error;   // null: success
    bool session;        // a session answered
    const char* stored;  // the refresh token afterwards; null: none
  };
  // Only the 401 makes the stored token go away, and it counts as success without a session: the
  // user is simply signed out. After 429, 503 or a 200 that cannot be read, the token r1 stays for
  // a later try. An empty access token can be read but makes no session, so r2 must not replace r1
  // there either.
  const Case cases[] = {
      {CannedReply{200, valid}, nullptr, true, "r2"},
      {CannedReply{401, R"({"error_code":"bad","msg":"no"})"}, nullptr, false, nullptr},
      {CannedReply{429, ""}, "Could not reach Tovrin accounts. Check your connection and try again.", false, "r1"},
      {CannedReply{503, ""}, "Could not reach Tovrin accounts. Check your connection and try again.", false, "r1"},
      {CannedReply{200, R"({"access_token":"a2","refresh_token":"r2","user":null})"},
       "Could not reach Tovrin accounts. Check your connection and try again.", false, "r1"},
      {CannedReply{200, R"({"access_token":"","refresh_token":"r2","user":{"id":"u"}})"},
       "Sign-in returned an incomplete session.", false, "r1"},
  };
  for (const auto& c : cases) {
    // Each case starts from r1 again, since the one before may have replaced or deleted it.
    ASSERT_TRUE(platform::write_credential(kRefreshTokenTarget, std::string("r1")));
    service_.reply_with(c.reply);
    auto result = refresh_session(config_);
    if (c.error) {
      ASSERT_FALSE(result) << c.reply->status;
      EXPECT_EQ(result.error(), c.error);
    } else {
      ASSERT_TRUE(result) << result.error();
      // The result has two layers: the outer one tells whether the refresh worked, the inner one
      // whether there is a session.
      EXPECT_EQ(result->has_value(), c.session);
    }
    auto stored = platform::read_credential(kRefreshTokenTarget);
    EXPECT_EQ(stored.has_value(), c.stored != nullptr) << c.reply->status;
    if (c.stored && stored) {
      EXPECT_EQ(*stored, c.stored);
    }
  }
}

TEST_F(AccountService, RefreshWithNothingStoredSendsNothing) {
  auto result = refresh_session(config_);
  ASSERT_TRUE(result);
  // Having nothing to refresh is no error, just an answer without a session.
  EXPECT_FALSE(result->has_value());
  EXPECT_TRUE(service_.grants().empty());
}

// A failed connection says nothing about whether the token is still good, so the user must not be
// signed out by it.
TEST_F(AccountService, UnreachableServiceKeepsTheStoredToken) {
  ASSERT_TRUE(platform::write_credential(kRefreshTokenTarget, std::string("r1")));
  // Nothing listens on port 1 of the loopback address.
  test::set_net_overrides({{{"testproj.supabase.co:443:127.0.0.1:1"}, ""}, {}, {}, {}});
  auto result = refresh_session(config_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Could not reach Tovrin accounts. Check your connection and try again.");
  EXPECT_EQ(platform::read_credential(kRefreshTokenTarget), "r1");
}

TEST_F(AccountService, ARejectionLogsOneLineWithTheServiceDetail) {
  struct Case {
    const char* body;
    const char* line;
  };
  // The log line adapts to what the body offers: code and message, a dash in place of a missing
  // code, or nothing after the status when the body is not JSON.
  const Case cases[] = {
      {R"({"error_code":"invalid_grant","msg":"Bad token"})",
       "[pemro_account] auth token?grant_type=pkce refused: 400 invalid_grant Bad token\n"},
      {R"({"msg":"Bad token"})", "[pemro_account] auth token?grant_type=pkce refused: 400 - Bad token\n"},
      {"<html>not json</html>", "[pemro_account] auth token?grant_type=pkce refused: 400 \n"},
  };
  for (const auto& c : cases) {
    service_.reply_with(CannedReply{400, c.body});
    ::testing::internal::CaptureStderr();
    auto result = request_tokens(config_, "token?grant_type=pkce", json::object());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_TRUE(std::holds_alternative<Rejected>(result));
    // The user sees a fixed sentence; the service's own words appear only in the log line above.
    auto session = session_from_tokens(result);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), "Sign-in was not accepted. Please try again.");
  }
}

TEST_F(AccountService, SignOutSendsOnlyAUsableTokenAndAlwaysDeletesTheStoredOne) {
  struct Case {
    std::optional<std::string> token;
    bool sent;
  };
  // A token of 4000 characters is sent and one of 8192 is not. The last row gives its length of 4
  // explicitly: three letters and one control character, which keeps the token out of the header
  // just as a line break does.
  const Case cases[] = {
      {"access-1", true},
      {std::string(4000, 't'), true},
      {std::string(8192, 't'), false},
      {"", false},
      {std::nullopt, false},
      // A token that would split the header is not sent at all.
      {"abc\r\nx-injected: 1", false},
      {std::string("abc\x01", 4), false},
  };
  for (const auto& c : cases) {
    // The fake's list grows over the whole loop, so each case compares against the count just
    // before its own call.
    const auto before = service_.logout_headers().size();
    ASSERT_TRUE(platform::write_credential(kRefreshTokenTarget, std::string("r1")));
    end_session(config_, c.token);
    const auto headers = service_.logout_headers();
    ASSERT_EQ(headers.size(), before + (c.sent ? 1 : 0));
    if (c.sent) {
      EXPECT_EQ(headers.back(), "Bearer " + *c.token);
    }
    // Checked for all rows: the local token goes whether or not the service was told.
    EXPECT_FALSE(platform::read_credential(kRefreshTokenTarget));
  }
  // Without configuration nothing is sent, and the token is still deleted.
  ASSERT_TRUE(platform::write_credential(kRefreshTokenTarget, std::string("r1")));
  end_session(std::unexpected(std::string(kNotConfigured)), std::string("access-1"));
  // Still the two from the loop, access-1 and the 4000-character token.
  EXPECT_EQ(service_.logout_headers().size(), 2u);
  EXPECT_FALSE(platform::read_credential(kRefreshTokenTarget));
}

}  // namespace
}  // namespace tovrin::account
