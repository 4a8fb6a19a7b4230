#pragma once
// What the test build's transport and build settings answer. The test build links its own
// definitions of http_transport(), account_settings(), ai_service_url() and updater_config(); they read these
// values, which start from the JSON file named by TOVRIN_TEST_NET when it is set (for a tool run
// as a child process) and are empty otherwise.
#include "config/net_settings.h"
#include "platform/http_transport.h"

namespace tovrin::test {

struct NetOverrides {
  platform::HttpTransport transport;
  config::AccountSettings account;
  config::UpdaterConfig updater;
  std::string ai_service_url;
};

void set_net_overrides(NetOverrides overrides);
NetOverrides net_overrides();

}  // namespace tovrin::test
