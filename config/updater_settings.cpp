/*
 * Fills UpdaterConfig by position from build macros, with endpoint 1 tried before 2.
 */
#include "config/net_settings.h"

namespace tovrin::config {

UpdaterConfig updater_config() {
  return {{TOVRIN_UPDATE_ENDPOINT_1, TOVRIN_UPDATE_ENDPOINT_2}, TOVRIN_UPDATE_PUBKEY, TOVRIN_PACKAGE_PROGRAM, "tovrin"};
}

}  // namespace tovrin::config
