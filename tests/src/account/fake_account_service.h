/*
 * Plays the account service for the tests and points the client at itself through the network
 * overrides for as long as it lives. A sign-in passes through it in two steps: authorize stores
 * the challenge, and a later token request must bring the verifier that matches it. The handlers
 * and the test run on different threads, so the state they share is guarded by one mutex, and the
 * test reaches it through the locking methods.
 */
#pragma once
// A fake account service over HTTPS on 127.0.0.1: authorize sends the browser back to the loopback
// callback with a code; token answers the pkce and refresh_token grants (checking the verifier
// against the challenge, and rotating the refresh token) or a reply the test sets; logout records
// its authorization header.
#include <httplib.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/browser_sign_in.h"
#include "support/net/fake_https.h"
#include "support/net/net_overrides.h"

namespace tovrin::test {

inline constexpr const char* kAccountHost = "testproj.supabase.co";
inline constexpr const char* kAccountKey = "sb_publishable_0123456789abcdefghijklmnopqrstu";

struct CannedReply {
  int status;
  std::string body;
};

class FakeAccountService {
 public:
  FakeAccountService() : https_({kAccountHost}) {
    auto& s = https_.server();
    s.Get("/auth/v1/authorize", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Kept for the token request. A new visit replaces it, so only the latest sign-in can be
      // completed.
      challenge_ = req.get_param_value("code_challenge");
      authorize_query_ok_ =
          req.get_param_value("provider") == "google" && req.get_param_value("code_challenge_method") == "s256";
      res.status = 302;
      res.set_header("Location", req.get_param_value("redirect_to") + "?code=the-code&state=ignored");
    });
    s.Post("/auth/v1/token", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Recorded before anything is decided, so refused and canned requests are counted too.
      token_requests.push_back(req.get_param_value("grant_type"));
      apikeys.push_back(req.get_header_value("apikey"));
      // A canned reply is not used up: it answers each token request until the test sets another.
      // It skips the grant checks and leaves the refresh token and the counter alone.
      if (next_reply) {
        res.status = next_reply->status;
        res.set_content(next_reply->body, "application/json");
        return;
      }
      // Parsing without exceptions: a broken body gives a value that is not an object, matches
      // neither grant below and ends in the 400.
      auto body = nlohmann::json::parse(req.body, nullptr, false);
      const std::string grant = req.get_param_value("grant_type");
      bool ok = false;
      if (grant == "pkce" && body.is_object()) {
        ok = body.value("auth_code", "") == "the-code" &&
             account::pkce_challenge(body.value("code_verifier", "")) == challenge_;
      } else if (grant == "refresh_token" && body.is_object()) {
        ok = body.value("refresh_token", "") == refresh_token;
      }
      if (!ok) {
        res.status = 400;
        res.set_content(R"({"error_code":"bad_grant","msg":"not accepted"})", "application/json");
        return;
      }
      // Each accepted grant moves the counter and replaces the refresh token, so the old one no
      // longer matches. The first gives access-1 with refresh-1, the second access-2 with
      // refresh-2.
      refresh_token = "refresh-" + std::to_string(++issued);
      nlohmann::json reply = {{"access_token", "access-" + std::to_string(issued)},
                              {"refresh_token", refresh_token},
                              {"expires_at", 2000000000},
                              {"user", {{"id", "user-1"}, {"email", "u@example.com"}}}};
      res.set_content(reply.dump(), "application/json");
    });
    s.Post("/auth/v1/logout", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      logouts.push_back(req.get_header_value("authorization"));
      res.status = 204;
    });
    // Sends connections for the account host to this server, with its CA file, and supplies the
    // address and key that make up the configuration.
    set_net_overrides({{https_.connect_to(), https_.ca_file().string()},
                       {std::string("https://") + kAccountHost, kAccountKey},
                       {},
                       {}});
  }
  // Overrides are global, so they are cleared here; otherwise later tests would be sent to a
  // server that is gone.
  ~FakeAccountService() { set_net_overrides({}); }

  int port() const { return https_.port(); }

  // Under the lock of the handlers.
  std::vector<std::string> grants() {
    std::lock_guard lock(mutex_);
    return token_requests;
  }
  std::vector<std::string> logout_headers() {
    std::lock_guard lock(mutex_);
    return logouts;
  }
  // An empty optional brings back the real grant handling.
  void reply_with(std::optional<CannedReply> reply) {
    std::lock_guard lock(mutex_);
    next_reply = std::move(reply);
  }
  // Sets the token that the next refresh grant must present, without a sign-in first.
  void expect_refresh_token(std::string token) {
    std::lock_guard lock(mutex_);
    refresh_token = std::move(token);
  }
  bool authorize_query_ok() {
    std::lock_guard lock(mutex_);
    return authorize_query_ok_;
  }

 private:
  FakeHttps https_;
  std::mutex mutex_;
  std::string challenge_;
  bool authorize_query_ok_ = false;
  std::optional<CannedReply> next_reply;
  std::string refresh_token;
  int issued = 0;
  std::vector<std::string> token_requests, apikeys, logouts;
};

}  // namespace tovrin::test
