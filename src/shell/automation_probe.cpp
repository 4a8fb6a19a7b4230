/*
 * Lets a test see a request as the core received it, send an event through the host, or get a
 * delayed answer from the pool. True means the request is answered or will be, argument errors
 * included; false means respond was not called.
 */
#include "shell/automation_probe.h"

#include <chrono>
#include <thread>

#include "core/args.h"

namespace tovrin::shell {

// Release builds (TOVRIN_AUTOMATION off) hold none of this.
#ifdef TOVRIN_AUTOMATION
bool run_automation_probe(const Request& request, Host& host, WorkerPool& pool, const Responder& respond) {
  if (request.name == "automation_echo") {
    json answer = json::object();
    if (request.raw) {
      answer["bytes"] = request.raw->bytes.size();
      // A sum checks the body without sending it back, but it is blind to order: 1, 2, 3 and 3, 2,
      // 1 both give 6.
      std::uint64_t sum = 0;
      for (auto b : request.raw->bytes) sum += b;
      answer["byteSum"] = sum;
      json headers = json::object();
      for (const auto& [name, value] : request.raw->headers) headers[name] = value;
      answer["headers"] = headers;
    } else {
      answer["args"] = request.args;
    }
    respond(CommandResult(answer));
    return true;
  }
  if (request.name == "automation_emit") {
    Args args(request);
    auto event = args.string("event");
    if (!event) {
      respond(std::unexpected(event.error()));
      return true;
    }
    auto payload = args.value("payload");
    if (!payload) {
      respond(std::unexpected(payload.error()));
      return true;
    }
    host.emit(*event, *payload);
    respond(nullptr);
    return true;
  }
  if (request.name == "automation_wait") {
    auto ms = Args(request).u64("ms");
    if (!ms) {
      respond(std::unexpected(ms.error()));
      return true;
    }
    // The delay and the responder are captured by value because this call returns before the sleep
    // ends. The sleep holds one worker for its whole length.
    pool.submit([ms = *ms, respond] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      respond(json(ms));
    });
    return true;
  }
  return false;
}
#endif

}  // namespace tovrin::shell
