/*
 * Talks to the account service and turns its replies into sessions. request_tokens reduces each
 * exchange to tokens, Rejected or Unreachable, and session_from_tokens turns that into a session
 * or a message for the user, saving the refresh token on the way. refresh_session starts from that
 * stored token and end_session removes it. The stored credential is the one piece of state that
 * lasts between these calls; the configuration is checked again whenever it is asked for.
 */
#include "account/account_client.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "account/strict_json.h"
#include "base/error_or.h"
#include "base/utf8.h"
#include "core/log.h"
#include "platform/credential_store.h"
#include "platform/http_client.h"

namespace tovrin::account {

namespace {

// The hosting provider's project domain; the project reference stands before it.
constexpr std::string_view kProjectDomain = ".supabase.co";
// The length bounds in account_config are plain numbers that count on these 12 characters, so a
// domain of another length has to stop the build until they are changed too.
static_assert(kProjectDomain.size() == 12);
constexpr auto kRequestLimit = std::chrono::seconds(15);
constexpr std::size_t kMaxAccessTokenBytes = 8191;
constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

std::string_view trim_ascii(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::int64_t now_seconds() {
  const auto since =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return since.count() < 0 ? 0 : since.count();
}

// A sum can overflow only when both operands have the same sign, so the sign of b alone tells
// which limit was passed.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Field readers of the strict records: a value of another JSON type makes the record unreadable.
using Json = nlohmann::json;

// The result says whether the record is still readable, not whether a value was found: an absent
// or null optional key gives true and leaves out untouched. With required set, true means that out
// holds a string.
bool read_string(const Json& obj, const char* key, bool required, std::optional<std::string>& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return !required;
  if (it->is_null()) return !required;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool read_i64(const Json& obj, const char* key, std::optional<std::int64_t>& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    // 9223372036854775808 is one past the signed maximum and would turn negative in the cast, so
    // it makes the record unreadable instead.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(v);
    return true;
  }
  // A number written with a fraction, such as 3600.0, is a float to the JSON library and is
  // refused.
  if (!it->is_number_integer()) return false;
  out = it->get<std::int64_t>();
  return true;
}

// Paths are built as prefix, slash, key: the empty prefix with "user" gives "/user", and "/user"
// with "id" gives "/user/id". A repeated key that is not in the list does not count here.
bool has_duplicate(const StrictDocument& doc, std::string_view prefix, std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    if (doc.duplicates.contains(fmt::format("{}/{}", prefix, key))) return true;
  }
  return false;
}

platform::HttpRequest post(const AccountConfig& config, std::string url) {
  platform::HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.total_timeout = kRequestLimit;
  request.max_body = kMaxReplyBytes;
  request.headers.emplace_back("apikey", config.api_key);
  return request;
}

// Any control character makes a token unusable as a header value.
bool usable_access_token(const std::string& token) {
  if (token.empty() || token.size() > kMaxAccessTokenBytes) return false;
  // The bytes must be unsigned: as signed chars, those from 0x80 up would be negative and fail the
  // comparison with 0x20.
  for (unsigned char c : token) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

// The refresh token is no part of a session and so does not appear here. A missing email is
// written as null, which keeps the key present in the object.
json session_json(const AccountSession& session) {
  json out = json::object();
  out["accessToken"] = session.access_token;
  out["expiresAt"] = session.expires_at;
  out["userId"] = session.user_id;
  out["email"] = session.email ? json(*session.email) : json(nullptr);
  out["isAnonymous"] = session.is_anonymous;
  return out;
}

std::expected<AccountConfig, std::string> account_config(const config::AccountSettings& settings) {
  const std::string_view url = trim_ascii(settings.base_url);
  const std::string_view key = trim_ascii(settings.api_key);
  std::string_view bare = url;
  while (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
  constexpr std::string_view kScheme = "https://";
  // The bounds leave 1 to 64 characters for the project reference: 8 + 1 + 12 = 21 and 8 + 64 + 12
  // = 84.
  bool url_ok = bare.starts_with(kScheme) && bare.size() >= 21 && bare.size() <= 84 && bare.ends_with(kProjectDomain);
  if (url_ok) {
    const std::string_view reference =
        bare.substr(kScheme.size(), bare.size() - kScheme.size() - kProjectDomain.size());
    // Without dots, slashes, colons or "@", the reference can only be a single host label, so
    // later code can append paths to the address as text.
    for (char c : reference) url_ok = url_ok && is_lower_alnum(c);
  }
  if (!url_ok || key.empty()) return std::unexpected(std::string(kNotConfigured));
  return AccountConfig{std::string(bare), std::string(key)};
}

std::expected<AccountConfig, std::string> account_config() { return account_config(config::account_settings()); }

// The result is either complete or nullopt: a repeated key, a wrong type or a missing token, user
// or id gives up the whole record. Empty strings do pass here; session_from_tokens turns them
// away.
std::optional<TokenResponse> read_token_response(std::string_view text) {
  auto doc = parse_strict(text);
  if (!doc || !doc->value.is_object()) return std::nullopt;
  if (has_duplicate(*doc, "", {"access_token", "refresh_token", "expires_in", "expires_at", "user"}))
    return std::nullopt;
  if (has_duplicate(*doc, "/user", {"id", "email", "is_anonymous"})) return std::nullopt;
  const Json& root = doc->value;
  std::optional<std::string> access, refresh;
  TokenResponse out;
  if (!read_string(root, "access_token", true, access) || !read_string(root, "refresh_token", true, refresh) ||
      !read_i64(root, "expires_in", out.expires_in) || !read_i64(root, "expires_at", out.expires_at)) {
    return std::nullopt;
  }
  auto user = root.find("user");
  if (user == root.end() || !user->is_object()) return std::nullopt;
  std::optional<std::string> id;
  if (!read_string(*user, "id", true, id) || !read_string(*user, "email", false, out.user.email)) return std::nullopt;
  if (auto anon = user->find("is_anonymous"); anon != user->end() && !anon->is_null()) {
    if (!anon->is_boolean()) return std::nullopt;
    out.user.is_anonymous = anon->get<bool>();
  }
  // The three dereferences rely on the required reads above having returned true.
  out.access_token = std::move(*access);
  out.refresh_token = std::move(*refresh);
  out.user.id = std::move(*id);
  return out;
}

// Both fields are optional, so an empty object still gives an AuthError, with neither field set.
std::optional<AuthError> read_auth_error(std::string_view text) {
  auto doc = parse_strict(text);
  if (!doc || !doc->value.is_object() || has_duplicate(*doc, "", {"error_code", "msg"})) return std::nullopt;
  AuthError out;
  if (!read_string(doc->value, "error_code", false, out.error_code) ||
      !read_string(doc->value, "msg", false, out.msg)) {
    return std::nullopt;
  }
  return out;
}

// Rejected has to mean a definite refusal, because refresh_session deletes the stored token on it.
// So 400 gives Rejected, while 429, 503, a failed send and a 200 with an unreadable body all give
// Unreachable.
TokenResult request_tokens(const AccountConfig& config, std::string_view path, const json& body) {
  auto request = post(config, fmt::format("{}/auth/v1/{}", config.base_url, path));
  request.headers.emplace_back("content-type", "application/json");
  request.body = body.dump();
  auto response = platform::http_send(request);
  if (!response) return Unreachable{};
  const long status = response->status;
  if (status < 400) {
    if (!base::is_valid_utf8(response->body)) return Unreachable{};
    auto tokens = read_token_response(response->body);
    if (!tokens) return Unreachable{};
    return std::move(*tokens);
  }
  if (status == 429 || status >= 500) return Unreachable{};
  std::string detail;
  // The body of a refusal serves the log line alone. If it can't be read, the detail stays empty
  // and the answer is still Rejected.
  if (base::is_valid_utf8(response->body)) {
    if (auto error = read_auth_error(response->body)) {
      detail = fmt::format("{} {}", error->error_code.value_or("-"), error->msg.value_or(""));
    }
  }
  log_diagnostic(fmt::format("[pemro_account] auth {} refused: {} {}", path, status, detail));
  return Rejected{};
}

std::expected<void, std::string> save_refresh_token(const std::string& token) {
  if (!platform::write_credential(kRefreshTokenTarget, token)) {
    return std::unexpected(std::string("Could not save your sign-in securely."));
  }
  return {};
}

std::expected<AccountSession, std::string> session_from_tokens(const TokenResult& result) {
  if (std::holds_alternative<Rejected>(result)) {
    return std::unexpected(std::string("Sign-in was not accepted. Please try again."));
  }
  if (std::holds_alternative<Unreachable>(result)) {
    return std::unexpected(std::string("Could not reach Tovrin accounts. Check your connection and try again."));
  }
  const auto& tokens = std::get<TokenResponse>(result);
  if (tokens.access_token.empty() || tokens.refresh_token.empty() || tokens.user.id.empty()) {
    return std::unexpected(std::string("Sign-in returned an incomplete session."));
  }
  AccountSession session;
  session.access_token = tokens.access_token;
  // An absolute expiry from the service wins over a relative one. With neither, the session lasts
  // an hour: at 1700000000 it would expire at 1700003600.
  if (tokens.expires_at) session.expires_at = *tokens.expires_at;
  else session.expires_at = add_saturating(now_seconds(), tokens.expires_in.value_or(3600));
  session.user_id = tokens.user.id;
  session.email = tokens.user.email;
  session.is_anonymous = tokens.user.is_anonymous;
  // Sign-in and refresh both pass through here, so the token of each accepted reply is written to
  // the same target. If that fails, the caller gets the error and no session.
  TOVRIN_TRY(save_refresh_token(tokens.refresh_token));
  return session;
}

std::expected<std::optional<AccountSession>, std::string> refresh_session(const AccountConfig& config) {
  auto stored = platform::read_credential(kRefreshTokenTarget);
  if (!stored) return std::optional<AccountSession>{};
  json body = json::object();
  body["refresh_token"] = *stored;
  auto result = request_tokens(config, "token?grant_type=refresh_token", body);
  // This comes before session_from_tokens, which would turn a refusal into an error message; here
  // it means signed out. An Unreachable result leaves the stored token in place, so a later call
  // can try again.
  if (std::holds_alternative<Rejected>(result)) {
    platform::delete_credential(kRefreshTokenTarget);
    return std::optional<AccountSession>{};
  }
  auto session = TOVRIN_TRY(session_from_tokens(result));
  return std::optional<AccountSession>(std::move(session));
}

std::expected<std::optional<AccountSession>, std::string> refresh_session() {
  auto config = TOVRIN_TRY(account_config());
  return refresh_session(config);
}

void end_session(const std::expected<AccountConfig, std::string>& config,
                 const std::optional<std::string>& access_token) {
  // Telling the service is a best effort: the reply is ignored, and without a configuration or a
  // usable token the request is skipped. The local token is deleted afterwards either way.
  if (config && access_token && usable_access_token(*access_token)) {
    auto request = post(*config, config->base_url + "/auth/v1/logout");
    request.headers.emplace_back("authorization", "Bearer " + *access_token);
    (void)platform::http_send(request);
  }
  platform::delete_credential(kRefreshTokenTarget);
}

void end_session(const std::optional<std::string>& access_token) { end_session(account_config(), access_token); }

}  // namespace tovrin::account
