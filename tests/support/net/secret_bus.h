#pragma once
// One private session bus with an unlocked gnome-keyring for a whole test program, started before
// any test connects to a session bus. Tests that need it skip when it could not start.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/net/private_bus.h"

namespace tovrin::test {

inline const PrivateBus* secret_bus() {
  static std::string why_not;
  static std::optional<PrivateBus> bus = [] {
    auto started = PrivateBus::start(true, why_not);
    if (started) started->enter();
    return started;
  }();
  if (!bus) std::fprintf(stderr, "secret store not available: %s\n", why_not.c_str());
  return bus ? &*bus : nullptr;
}

#define TOVRIN_REQUIRE_SECRET_BUS()                                                           \
  do {                                                                                        \
    if (!::tovrin::test::secret_bus()) GTEST_SKIP() << "no private Secret Service available"; \
  } while (0)

}  // namespace tovrin::test
