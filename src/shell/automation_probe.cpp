#include "shell/automation_probe.h"

#include "lib/args.h"

namespace tovrin::shell {

std::optional<CommandResult> run_automation_probe(const Request& request, Host& host) {
#ifdef TOVRIN_AUTOMATION
  if (request.name == "automation_echo") {
    json answer = json::object();
    if (request.raw) {
      answer["bytes"] = request.raw->bytes.size();
      json bytes_sum = 0;
      std::uint64_t sum = 0;
      for (auto b : request.raw->bytes) sum += b;
      answer["byteSum"] = sum;
      json headers = json::object();
      for (const auto& [name, value] : request.raw->headers) headers[name] = value;
      answer["headers"] = headers;
    } else {
      answer["args"] = request.args;
    }
    return CommandResult(answer);
  }
  if (request.name == "automation_emit") {
    Args args(request);
    auto event = args.string("event");
    if (!event) return CommandResult(std::unexpected(event.error()));
    auto payload = args.value("payload");
    if (!payload) return CommandResult(std::unexpected(payload.error()));
    host.emit(*event, *payload);
    return CommandResult(nullptr);
  }
#else
  (void)request;
  (void)host;
#endif
  return std::nullopt;
}

}  // namespace tovrin::shell
