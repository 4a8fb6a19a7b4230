#include "shell/single_instance.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include "core/log.h"
#include "core/path_text.h"
#include "notes_folder/writer_lock.h"
#include "platform/files.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

namespace {

// The owner: the lock held for the process's life, the unique instance on the session bus (when
// there is one) and a socket in the local data folder. A later start's activation arrives as the
// bus's "activate" signal or as a connection to the socket.
class Owner final : public SingleInstance {
 public:
  Owner(platform::UniqueFd lock, platform::UniqueFd path_lock, GApplication* app, GSocketService* service)
      : lock_(std::move(lock)), path_lock_(std::move(path_lock)), app_(app), service_(service) {
    if (app_) {
      g_signal_connect(app_, "activate",
                       G_CALLBACK(+[](GApplication*, gpointer self) { static_cast<Owner*>(self)->raise(); }), this);
    }
    if (service_) {
      g_signal_connect(service_, "incoming",
                       G_CALLBACK(+[](GSocketService*, GSocketConnection*, GObject*, gpointer self) -> gboolean {
                         static_cast<Owner*>(self)->raise();
                         return FALSE;
                       }),
                       this);
      g_socket_service_start(service_);
    }
  }
  ~Owner() override {
    if (service_) {
      g_socket_service_stop(service_);
      g_signal_handlers_disconnect_by_data(service_, this);
      g_socket_listener_close(G_SOCKET_LISTENER(service_));
      g_object_unref(service_);
    }
    if (app_) {
      g_signal_handlers_disconnect_by_data(app_, this);
      g_object_unref(app_);
    }
  }
  void on_raise(std::function<void()> raise) override { raise_ = std::move(raise); }

 private:
  void raise() {
    if (raise_) raise_();
  }

  platform::UniqueFd lock_;
  platform::UniqueFd path_lock_;
  GApplication* app_;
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

// The unique instance `id` on this process's session bus: registered as ours (the owner's to
// keep), or null when there is no bus or another process holds the name. `remote` tells the two
// apart; another holder has then been asked for its window. A plain GApplication: the name and its
// "activate" are all a claim needs, and GtkApplication's start-up (session manager, menus) would
// hold the window back by tens of milliseconds. Either kind answers the other's activation.
GApplication* register_on_bus(const std::string& id, bool& remote) {
  remote = false;
  GApplication* app = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    log_diagnostic(std::string("could not register the application: ") + error->message);
    g_clear_error(&error);
    g_object_unref(app);
    return nullptr;
  }
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus) {
    // No session bus: GApplication goes on as if unique, which says nothing.
    g_object_unref(app);
    return nullptr;
  }
  if (g_application_get_is_remote(app)) {
    g_application_activate(app);
    // The activation is a message on the bus: it must leave before this process ends.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(app);
    remote = true;
    return nullptr;
  }
  return app;
}

// Listens on `socket` for later starts; null when it cannot (they then find the owner on the bus
// only). A socket left by an owner that ended is ours to replace now that we hold the lock.
GSocketService* listen_for_later_starts(const fs::path& socket) {
  ::unlink(socket.c_str());
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket.c_str());
  GError* error = nullptr;
  const bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  g_object_unref(address);
  if (listening) return service;
  log_diagnostic(std::string("could not listen for later starts: ") + error->message);
  g_clear_error(&error);
  g_object_unref(service);
  return nullptr;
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

InstanceClaim claim_notes_folder(const std::string& id, const fs::path& notes, const fs::path& local_folder) {
  std::error_code ec;
  fs::create_directories(local_folder, ec);
  const fs::path socket = local_folder / (id + ".socket");
  fs::create_directories(notes, ec);
  // The path's lock first: its owner in this home may have lost the folder it locked and be about
  // to write this one back.
  auto path_lock = notes_folder::take_writer_lock(local_folder / (id + ".lock"));
  std::expected<platform::UniqueFd, int> lock = std::unexpected(EWOULDBLOCK);
  if (path_lock || path_lock.error() != EWOULDBLOCK) {
    lock = notes_folder::take_writer_lock(notes / notes_folder::kWriterLockName);
  }
  if (!lock && lock.error() != EWOULDBLOCK) {
    // A folder that takes no lock (a read-only or network one): one writer per home at least.
    log_diagnostic("could not lock the notes folder " + path_to_text(notes) + ": " + std::strerror(lock.error()));
    if (!path_lock) {
      log_diagnostic("could not lock " + path_to_text(local_folder) + ": " + std::strerror(path_lock.error()));
      return InstanceClaim{};
    }
    lock = platform::UniqueFd();
  }
  InstanceClaim claim;
  bool remote = false;
  if (!lock) {
    // Another process writes this folder: on this bus, or in this home, it can be asked for its
    // window; anywhere else (another home, another bus) it cannot, and this start ends unwritten.
    if (GApplication* app = register_on_bus(id, remote)) g_object_unref(app);
    if (remote || ask_owner(socket)) claim.raised_other = true;
    else claim.refused = true;
    return claim;
  }
  GApplication* app = register_on_bus(id, remote);
  if (remote) {
    // The name is held by a process that took no lock on the folder: it writes it all the same.
    claim.raised_other = true;
    return claim;
  }
  claim.owner = std::make_unique<Owner>(std::move(*lock), path_lock ? std::move(*path_lock) : platform::UniqueFd(), app,
                                        listen_for_later_starts(socket));
  return claim;
}

}  // namespace tovrin::shell
