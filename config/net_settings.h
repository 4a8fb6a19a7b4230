#pragma once
// Build settings of the account service, the maker's AI service, the updater and the product's own
// pages. All are public values (addresses, a publishable key, a public key), set when the
// executable is configured.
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
  // Where the Debian package puts the program, and the package's name: only the copy the package
  // installed is updated through the package manager.
  std::string package_program;
  std::string package_name;
};

// The product's pages the page offers in its Help menu, and where feedback mail goes.
struct ProductPages {
  std::string website;
  std::string privacy_policy;
  std::string terms;
  std::string feedback_email;
};

AccountSettings account_settings();
UpdaterConfig updater_config();
// The base address of the maker's AI service (its chat-completions API), which the page reaches
// with the account session; empty when the build names none.
std::string ai_service_url();
ProductPages product_pages();

}  // namespace tovrin::config
