#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>

#include "core/log.h"
#include "core/path_text.h"
#include "platform/files.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

namespace {

// The owner on the session bus: a later start's activation arrives as the "activate" signal.
class BusInstance final : public SingleInstance {
 public:
  explicit BusInstance(GtkApplication* app) : app_(app) {
    g_signal_connect(app_, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                       auto& raise = static_cast<BusInstance*>(self)->raise_;
                       if (raise) raise();
                     }),
                     this);
  }
  ~BusInstance() override {
    g_signal_handlers_disconnect_by_data(app_, this);
    g_object_unref(app_);
  }
  void on_raise(std::function<void()> raise) override { raise_ = std::move(raise); }

 private:
  GtkApplication* app_;
  std::function<void()> raise_;
};

// The owner without a session bus: the lock held for the process's life, and a socket on which
// a later start's connection asks for the window.
class LockInstance final : public SingleInstance {
 public:
  LockInstance(platform::UniqueFd lock, GSocketService* service) : lock_(std::move(lock)), service_(service) {
    g_signal_connect(service_, "incoming",
                     G_CALLBACK(+[](GSocketService*, GSocketConnection*, GObject*, gpointer self) -> gboolean {
                       auto& raise = static_cast<LockInstance*>(self)->raise_;
                       if (raise) raise();
                       return FALSE;
                     }),
                     this);
    g_socket_service_start(service_);
  }
  ~LockInstance() override {
    g_socket_service_stop(service_);
    g_signal_handlers_disconnect_by_data(service_, this);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
  void on_raise(std::function<void()> raise) override { raise_ = std::move(raise); }

 private:
  platform::UniqueFd lock_;
  GSocketService* service_;
  std::function<void()> raise_;
};

// Asks the owner listening on `socket` for its window; false when no one answers there.
bool ask_owner(const fs::path& socket) {
  GSocketClient* client = g_socket_client_new();
  GSocketAddress* address = g_unix_socket_address_new(socket.c_str());
  GSocketConnection* connection = g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
  const bool asked = connection != nullptr;
  if (connection) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
  }
  g_object_unref(address);
  g_object_unref(client);
  return asked;
}

InstanceClaim claim_with_lock(const std::string& id, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path lock_path = folder / (id + ".lock");
  const fs::path socket_path = folder / (id + ".socket");
  platform::UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) {
    log_diagnostic("could not open the instance lock " + path_to_text(lock_path));
    return {};
  }
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    // Owned. Its socket may still be coming up when both start together: a failed ask is no
    // reason to open a second window.
    if (!ask_owner(socket_path)) log_diagnostic("the notes folder is open in another window");
    InstanceClaim claim;
    claim.raised_other = true;
    return claim;
  }
  // A socket left by an owner that ended is ours to replace now that we hold the lock.
  ::unlink(socket_path.c_str());
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
  GError* error = nullptr;
  const bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  g_object_unref(address);
  if (!listening) {
    log_diagnostic(std::string("could not listen for later starts: ") + error->message);
    g_clear_error(&error);
  }
  InstanceClaim claim;
  claim.owner = std::make_unique<LockInstance>(std::move(lock), service);
  return claim;
}

}  // namespace

std::string instance_id(std::string_view base, const fs::path& notes) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(notes, ec);
  if (ec) real = notes.lexically_normal();
  const std::string text = real.native();
  gchar* digest =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  // An id element must not start with a digit.
  std::string id = std::string(base) + ".n" + std::string(digest, 16);
  g_free(digest);
  return id;
}

InstanceClaim claim_notes_folder(const std::string& id, const fs::path& lock_folder) {
  GtkApplication* app = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    log_diagnostic(std::string("could not register the application: ") + error->message);
    g_clear_error(&error);
    g_object_unref(app);
    return claim_with_lock(id, lock_folder);
  }
  if (!g_application_get_dbus_connection(G_APPLICATION(app))) {
    // No session bus: GApplication goes on as if unique; the lock decides instead.
    g_object_unref(app);
    return claim_with_lock(id, lock_folder);
  }
  InstanceClaim claim;
  if (g_application_get_is_remote(G_APPLICATION(app))) {
    g_application_activate(G_APPLICATION(app));
    // The activation is a message on the bus: it must leave before this process ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    g_object_unref(app);
    claim.raised_other = true;
    return claim;
  }
  claim.owner = std::make_unique<BusInstance>(app);
  return claim;
}

}  // namespace tovrin::shell
