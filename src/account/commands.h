#pragma once
// The account commands of the page.
#include "core/command.h"

namespace tovrin::account {

CommandResult account_available(const Args& args, CommandContext& ctx);
CommandResult account_sign_in_google(const Args& args, CommandContext& ctx);
CommandResult account_cancel_sign_in(const Args& args, CommandContext& ctx);
CommandResult account_refresh(const Args& args, CommandContext& ctx);
CommandResult account_sign_out(const Args& args, CommandContext& ctx);

// Ends every waiting sign-in, so that closing the application never waits on the browser.
void cancel_waiting_sign_ins();

}  // namespace tovrin::account
