#pragma once
// One writer per notes folder. The first start owns the folder through a lock on a file in the
// folder itself, held for the process's life, so a second process on that folder by any path, any
// home and any session bus finds it taken; and, in its home, through a lock named after the
// folder's path, so a later start there finds the owner even while the folder it locked has been
// renamed or removed (notes_folder::WriterLock then locks the one made again). The owner answers later starts on the
// session bus (GtkApplication's unique instance, named after the notes folder) and on a socket in the local data
// folder; a later start asks it there to bring its window forward and ends, and where it cannot reach the owner it says
// so and ends without writing.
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
  // True when another process owns it and could not be asked: this start must end unwritten.
  bool refused = false;
};

// Claims the notes folder `notes`; call after the display is open and before anything is written.
// `local_folder` holds the socket later starts ask on and the lock on the path. None of the three when the folder could
// not be locked at all (the start goes on without a claim rather than not at all).
InstanceClaim claim_notes_folder(const std::string& id, const std::filesystem::path& notes,
                                 const std::filesystem::path& local_folder);

}  // namespace tovrin::shell
