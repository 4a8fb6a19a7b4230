#pragma once
// Commands that exist only in the test-only automation mode, so WebDriver tests can see what
// reached the core (a request's arguments, raw body and headers) and make the core emit an
// event. Release builds (TOVRIN_AUTOMATION off) have none of them.
#include <optional>
#include <string_view>

#include "core/dispatcher.h"
#include "core/host.h"
#include "core/worker_pool.h"

namespace tovrin::shell {

// Runs the probe that `request` names and answers through `respond` (from a worker thread for
// "automation_wait", like a pool command); false when it names no probe or probes are not built.
bool run_automation_probe(const Request& request, Host& host, WorkerPool& pool, const Responder& respond);

}  // namespace tovrin::shell
