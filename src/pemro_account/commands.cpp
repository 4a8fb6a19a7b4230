/*
 * Answers the front-end's account commands by turning results of the account client and browser
 * sign-in into JSON or an error, with cancellation passed through one shared flag.
 */
#include "pemro_account/commands.h"

#include "core/args.h"
#include "core/host.h"
#include "pemro_account/account_client.h"
#include "pemro_account/browser_sign_in.h"

namespace tovrin::pemro_account {

// A configuration error becomes a plain false here; signing in reports its text.
CommandResult pemro_account_available(const Args&, CommandContext&) { return json(account_config().has_value()); }

CommandResult pemro_account_sign_in_google(const Args&, CommandContext& ctx) {
  auto config = account_config();
  if (!config) return std::unexpected(config.error());
  // The callback borrows `ctx`, so it must not outlive this command.
  auto session = sign_in_with_google(*config, [&ctx](const std::string& url) { return ctx.host.open_with_system(url); });
  if (!session) return std::unexpected(session.error());
  return session_json(*session);
}

CommandResult pemro_account_cancel_sign_in(const Args&, CommandContext&) {
  cancel_waiting_sign_ins();
  return json(nullptr);
}

CommandResult pemro_account_refresh(const Args&, CommandContext&) {
  auto session = refresh_session();
  if (!session) return std::unexpected(session.error());
  // No session is a successful null, distinct from a failed refresh.
  if (!*session) return json(nullptr);
  return session_json(**session);
}

CommandResult pemro_account_sign_out(const Args& args, CommandContext&) {
  auto token = args.optional_string("accessToken");
  if (!token) return std::unexpected(token.error());
  end_session(*token);
  return json(nullptr);
}

// Only raises the flag, without waiting for a sign-in to end; repeated calls leave it true.
void cancel_waiting_sign_ins() { sign_in_cancelled.exchange(true); }

}  // namespace tovrin::pemro_account
