/*
 * Answers account requests by calling the account client or the browser sign-in and turning the
 * outcome into JSON. Where a step wrapped in TOVRIN_TRY fails, the command ends there with that
 * error.
 */
#include "account/commands.h"

#include "account/account_client.h"
#include "account/browser_sign_in.h"
#include "base/error_or.h"
#include "core/args.h"
#include "core/host.h"

namespace tovrin::account {

CommandResult account_available(const Args&, CommandContext&) { return json(account_config().has_value()); }

CommandResult account_sign_in_google(const Args&, CommandContext& ctx) {
  auto config = TOVRIN_TRY(account_config());
  auto session = TOVRIN_TRY(
      sign_in_with_google(config, [&ctx](const std::string& url) { return ctx.host.open_with_system(url); }));
  return session_json(session);
}

CommandResult account_cancel_sign_in(const Args&, CommandContext&) {
  cancel_waiting_sign_ins();
  return json(nullptr);
}

CommandResult account_refresh(const Args&, CommandContext&) {
  auto session = TOVRIN_TRY(refresh_session());
  // Having no session to refresh is an ordinary answer, not an error.
  if (!session) return json(nullptr);
  return session_json(*session);
}

CommandResult account_sign_out(const Args& args, CommandContext&) {
  // A token that can't be read ends the command here, before end_session is called.
  auto token = TOVRIN_TRY(args.optional_string("accessToken"));
  end_session(token);
  return json(nullptr);
}

void cancel_waiting_sign_ins() { sign_in_cancelled.exchange(true); }

}  // namespace tovrin::account
