#pragma once
// Commands that exist only in the test-only automation mode, so WebDriver tests can see what
// reached the core (a request's arguments, raw body and headers) and make the core emit an
// event. Release builds (TOVRIN_AUTOMATION off) have none of them.
#include <optional>
#include <string_view>

#include "lib/command.h"
#include "lib/host.h"

namespace tovrin::shell {

// The probe's answer, or nullopt when `request` names no probe (or probes are not built).
std::optional<CommandResult> run_automation_probe(const Request& request, Host& host);

}  // namespace tovrin::shell
