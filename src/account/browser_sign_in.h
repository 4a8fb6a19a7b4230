#pragma once
// Sign-in through the system browser: the authorization-code flow with PKCE and a one-shot
// callback on a loopback port of 127.0.0.1.
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "account/account_client.h"

namespace tovrin::account {

// Set by the cancel command, cleared by each sign-in as it starts; every waiting sign-in watches it.
extern std::atomic<bool> sign_in_cancelled;

inline constexpr std::chrono::milliseconds kCallbackWait = std::chrono::seconds(300);

// Opens an address with the system's default handler.
using UrlOpener = std::function<std::expected<void, std::string>(const std::string& url)>;

std::expected<AccountSession, std::string> sign_in_with_google(const AccountConfig& config, const UrlOpener& open,
                                                               std::chrono::milliseconds wait = kCallbackWait);

// PKCE pair of one sign-in: a 43-character verifier and its S256 challenge.
struct Pkce {
  std::string verifier;
  std::string challenge;
};
std::expected<Pkce, std::string> make_pkce();
std::string pkce_challenge(std::string_view verifier);

// application/x-www-form-urlencoded text of one name or value.
std::string form_encode(std::string_view text);

}  // namespace tovrin::account
