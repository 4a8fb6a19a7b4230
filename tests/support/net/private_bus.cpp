/*
 * Runs a D-Bus session bus of its own, and on request a keyring daemon on it, inside a scratch
 * folder. start() forks the bus daemon, reads its address from a pipe, then starts the keyring
 * with that address and polls until its name appears on the bus. The returned object owns both
 * child processes and the folder, and its destructor ends them. enter() then points the calling
 * process at the bus.
 */
#include "support/net/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tovrin::test {

namespace {

// Tries each folder of the colon-separated list. With "/usr/bin:/bin" the first pass ends at 8 and
// the second starts at 9 and ends at 13, the length; start becomes 14 and the loop stops.
bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    auto end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void stop(pid_t pid) {
  // kill() with 0 or -1 would signal a whole process group or every process it may reach, so a pid
  // that names no child is skipped.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // Reaps the child, so it has ended by the time the caller goes on to remove its files.
  waitpid(pid, &status, 0);
}

// Opens a fresh connection for each question. A failed connection or call counts as "no owner",
// which lets the caller simply ask again.
bool name_has_owner(const std::string& address, const char* name) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_error_free(error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  } else {
    g_error_free(error);
  }
  g_object_unref(bus);
  return owned;
}

}  // namespace

std::optional<PrivateBus> PrivateBus::start(bool with_keyring, std::string& why_not) {
  if (!on_path("dbus-daemon")) {
    why_not = "dbus-daemon is not installed";
    return std::nullopt;
  }
  if (with_keyring && !on_path("gnome-keyring-daemon")) {
    why_not = "gnome-keyring-daemon is not installed";
    return std::nullopt;
  }
  // From here on, an early return destroys this object, which stops whatever was started and
  // removes the folder once root_ is set.
  PrivateBus bus;
  char pattern[] = "/tmp/tovrin-bus-XXXXXX";
  if (!mkdtemp(pattern)) {
    why_not = "no scratch folder";
    return std::nullopt;
  }
  bus.root_ = pattern;
  bus.home_ = bus.root_ / "home";
  bus.runtime_ = bus.root_ / "run";
  std::filesystem::create_directories(bus.home_);
  std::filesystem::create_directories(bus.runtime_);
  chmod(bus.runtime_.c_str(), 0700);
  const auto config = bus.root_ / "bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir="
                        << bus.runtime_.string()
                        << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";

  int address_pipe[2];
  if (pipe(address_pipe) != 0) return std::nullopt;
  bus.bus_pid_ = fork();
  if (bus.bus_pid_ == 0) {
    close(address_pipe[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    const std::string config_arg = "--config-file=" + config.string();
    // The descriptor number stays valid across exec because pipe() does not mark it close-on-exec.
    const std::string print_arg = "--print-address=" + std::to_string(address_pipe[1]);
    // With --nofork the daemon stays the process that was forked, so bus_pid_ is the one to signal
    // and wait for.
    execlp("dbus-daemon", "dbus-daemon", config_arg.c_str(), print_arg.c_str(), "--nofork", nullptr);
    _exit(127);
  }
  // While the parent held this end open, a daemon that failed to start would never produce end of
  // file, and the read below would block forever.
  close(address_pipe[1]);
  char buffer[512];
  std::string address;
  ssize_t n;
  // The address may arrive in pieces, so reading goes on until its line feed or end of file.
  while (address.find('\n') == std::string::npos && (n = read(address_pipe[0], buffer, sizeof buffer)) > 0) {
    address.append(buffer, static_cast<std::size_t>(n));
  }
  close(address_pipe[0]);
  if (auto nl = address.find('\n'); nl != std::string::npos) address.resize(nl);
  if (address.empty()) {
    why_not = "dbus-daemon did not start";
    return std::nullopt;
  }
  bus.address_ = address;

  if (with_keyring) {
    int password_pipe[2];
    if (pipe(password_pipe) != 0) return std::nullopt;
    bus.keyring_pid_ = fork();
    if (bus.keyring_pid_ == 0) {
      // Without this the child would hold a write end of its own standard input and never see it
      // end.
      close(password_pipe[1]);
      dup2(password_pipe[0], 0);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      setenv("HOME", bus.home_.c_str(), 1);
      setenv("XDG_DATA_HOME", (bus.home_ / ".local/share").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (bus.home_ / ".config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", bus.runtime_.c_str(), 1);
      setenv("DBUS_SESSION_BUS_ADDRESS", bus.address_.c_str(), 1);
      execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
             nullptr);
      _exit(127);
    }
    close(password_pipe[0]);
    (void)!write(password_pipe[1], "test-password", 13);
    // Closing the last write end marks the end of the password, which is sent without a line feed.
    close(password_pipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A running process has not necessarily claimed its name yet, so the bus is asked every 50 ms.
    // The deadline is checked between questions, so one slow answer can stretch the wait past ten
    // seconds.
    while (!name_has_owner(bus.address_, "org.freedesktop.secrets")) {
      if (std::chrono::steady_clock::now() > deadline) {
        why_not = "gnome-keyring-daemon did not offer the Secret Service";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return bus;
}

// Returning from start() moves the local object into the optional and then destroys it. Setting
// its pids to -1 and clearing its root leaves that destructor nothing to stop or remove.
PrivateBus::PrivateBus(PrivateBus&& other) noexcept
    : root_(std::move(other.root_)),
      home_(std::move(other.home_)),
      runtime_(std::move(other.runtime_)),
      address_(std::move(other.address_)),
      bus_pid_(other.bus_pid_),
      keyring_pid_(other.keyring_pid_) {
  other.bus_pid_ = other.keyring_pid_ = -1;
  other.root_.clear();
}

// The keyring is a client of the bus, so it goes first; the folder goes last, when neither daemon
// is using it.
PrivateBus::~PrivateBus() {
  stop(keyring_pid_);
  stop(bus_pid_);
  if (!root_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

// Changes the environment of the whole process. A connection that is already open stays on the bus
// it was made to.
void PrivateBus::enter() const {
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

}  // namespace tovrin::test
