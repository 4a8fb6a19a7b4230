#pragma once
// One application per user and notes folder. The first start owns the folder: on the session bus
// through GtkApplication's unique instance, named after the notes folder; without a session bus,
// through an advisory lock in the local data folder, with a socket beside it. A later start asks
// the owner to bring its window forward and ends, so two windows never write one library.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tovrin::shell {

// The application id of the instance that owns `notes`: `base` followed by a part made from the
// folder's path, so that each notes folder has its own instance.
std::string instance_id(std::string_view base, const std::filesystem::path& notes);

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Called on the UI thread when a later start asks for the window.
  virtual void on_raise(std::function<void()> raise) = 0;
};

struct InstanceClaim {
  // Set when this process owns the notes folder; it keeps the claim while it lives.
  std::unique_ptr<SingleInstance> owner;
  // True when another process owns it and was asked to show its window.
  bool raised_other = false;
};

// Claims the notes folder; call after the display is open. `lock_folder` holds the lock and the
// socket when there is no session bus. Neither owner nor raised_other when nothing could be
// claimed or asked (the start goes on without a claim rather than not at all).
InstanceClaim claim_notes_folder(const std::string& id, const std::filesystem::path& lock_folder);

}  // namespace tovrin::shell
