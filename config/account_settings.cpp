/*
 * Returns the account base URL and key from macros.
 */
#include "config/net_settings.h"

namespace tovrin::config {

AccountSettings account_settings() { return {TOVRIN_ACCOUNT_BASE_URL, TOVRIN_ACCOUNT_API_KEY}; }

}  // namespace tovrin::config
