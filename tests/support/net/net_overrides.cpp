/*
 * Keeps one process-wide set of network settings and answers the application's transport, account,
 * AI service and updater getters from it. Each getter goes through net_overrides(), which copies
 * the value under the mutex, so a caller's copy stays as it was when set_net_overrides() later
 * replaces the whole value.
 */
#include "support/net/net_overrides.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

namespace tovrin::test {

namespace {

NetOverrides from_environment() {
  NetOverrides out;
  const char* file = std::getenv("TOVRIN_TEST_NET");
  if (!file || !*file) return out;
  std::ifstream in(file);
  const auto j = nlohmann::json::parse(in, nullptr, false);
  // Parsing runs with exceptions off, so a file that is absent or malformed gives a discarded
  // value. That is not an object, and the result is the same as with no file named.
  if (!j.is_object()) return out;
  out.transport.connect_to = j.value("connect_to", std::vector<std::string>{});
  out.transport.ca_file = j.value("ca_file", std::string());
  out.account.base_url = j.value("account_base_url", std::string());
  out.account.api_key = j.value("account_api_key", std::string());
  out.ai_service_url = j.value("ai_service_url", std::string());
  out.updater.endpoints = j.value("update_endpoints", std::vector<std::string>{});
  out.updater.pubkey = j.value("update_pubkey", std::string());
  out.updater.package_program = j.value("update_package_program", std::string());
  out.updater.package_name = j.value("update_package_name", std::string("tovrin"));
  return out;
}

std::mutex mutex;
// The reference is used only with the mutex held. The environment is read once, at the first call,
// even when that call comes from set_net_overrides().
NetOverrides& current() {
  static NetOverrides value = from_environment();
  return value;
}

}  // namespace

void set_net_overrides(NetOverrides overrides) {
  std::lock_guard lock(mutex);
  current() = std::move(overrides);
}

NetOverrides net_overrides() {
  std::lock_guard lock(mutex);
  return current();
}

}  // namespace tovrin::test

// The test build's definitions, linked in place of the application's.
namespace tovrin::platform {
HttpTransport http_transport() { return test::net_overrides().transport; }
}  // namespace tovrin::platform

namespace tovrin::config {
AccountSettings account_settings() { return test::net_overrides().account; }
std::string ai_service_url() { return test::net_overrides().ai_service_url; }
UpdaterConfig updater_config() { return test::net_overrides().updater; }
}  // namespace tovrin::config
