#pragma once
// The client of the account service: configuration check, token requests and their replies, the
// session handed to the page, refresh from the stored refresh token, and sign-out. Every call
// blocks; the commands run them on the worker pool.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/net_settings.h"
#include "core/json.h"

namespace tovrin::account {

inline constexpr std::string_view kRefreshTokenTarget = "Pemro/account-refresh-token";
inline constexpr std::string_view kNotConfigured = "Tovrin accounts are not configured for this build.";

struct AccountConfig {
  std::string base_url;  // without trailing slashes
  std::string api_key;
};

struct TokenUser {
  std::string id;
  std::optional<std::string> email;
  bool is_anonymous = false;
};

struct TokenResponse {
  std::string access_token;
  std::string refresh_token;
  std::optional<std::int64_t> expires_in;
  std::optional<std::int64_t> expires_at;
  TokenUser user;
};

struct Rejected {};
struct Unreachable {};
using TokenResult = std::variant<TokenResponse, Rejected, Unreachable>;

struct AccountSession {
  std::string access_token;
  std::int64_t expires_at = 0;
  std::string user_id;
  std::optional<std::string> email;
  bool is_anonymous = false;
};

json session_json(const AccountSession& session);

// Checks the build's base URL and key.
std::expected<AccountConfig, std::string> account_config(const config::AccountSettings& settings);
// The build's own settings.
std::expected<AccountConfig, std::string> account_config();

// Strict readers of the service's replies; nullopt when unreadable.
std::optional<TokenResponse> read_token_response(std::string_view text);
struct AuthError {
  std::optional<std::string> error_code;
  std::optional<std::string> msg;
};
std::optional<AuthError> read_auth_error(std::string_view text);

// `path` follows "/auth/v1/" in the URL.
TokenResult request_tokens(const AccountConfig& config, std::string_view path, const json& body);

std::expected<AccountSession, std::string> session_from_tokens(const TokenResult& result);
std::expected<void, std::string> save_refresh_token(const std::string& token);

// nullopt: no session (nothing stored, or the service gave the stored one up).
std::expected<std::optional<AccountSession>, std::string> refresh_session(const AccountConfig& config);
std::expected<std::optional<AccountSession>, std::string> refresh_session();

// Never fails; the stored refresh token is deleted in every case.
void end_session(const std::expected<AccountConfig, std::string>& config,
                 const std::optional<std::string>& access_token);
void end_session(const std::optional<std::string>& access_token);

}  // namespace tovrin::account
