#pragma once
// A private D-Bus session for secret-store tests: its own dbus-daemon with no service files (so
// nothing starts by activation), optionally with gnome-keyring's Secret Service unlocked by a test
// password, in a scratch home. The bus address goes into this process's environment, so it must
// start before anything in the process connects to a session bus.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tovrin::test {

class PrivateBus {
 public:
  // Empty when dbus-daemon or (for with_keyring) gnome-keyring-daemon cannot be run; the reason
  // is in `why_not`.
  static std::optional<PrivateBus> start(bool with_keyring, std::string& why_not);
  ~PrivateBus();
  PrivateBus(PrivateBus&& other) noexcept;
  PrivateBus& operator=(PrivateBus&&) = delete;

  const std::string& address() const { return address_; }
  const std::filesystem::path& home() const { return home_; }
  // Sets DBUS_SESSION_BUS_ADDRESS (and XDG_RUNTIME_DIR) of this process to the bus.
  void enter() const;

 private:
  PrivateBus() = default;
  std::filesystem::path root_, home_, runtime_;
  std::string address_;
  pid_t bus_pid_ = -1;
  pid_t keyring_pid_ = -1;
};

}  // namespace tovrin::test
