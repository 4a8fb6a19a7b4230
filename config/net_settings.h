#pragma once
// Build settings of the account service and of the updater. Both are public values (an address
// and a publishable key; endpoints and a public key), set when the executable is configured.
// The test build links its own definitions of these functions.
#include <string>
#include <vector>

namespace tovrin::config {

struct AccountSettings {
  std::string base_url;
  std::string api_key;
};

struct UpdaterConfig {
  // Manifest addresses, tried in this order.
  std::vector<std::string> endpoints;
  // Base64 of a minisign public-key file.
  std::string pubkey;
};

AccountSettings account_settings();
UpdaterConfig updater_config();

}  // namespace tovrin::config
