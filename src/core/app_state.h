#pragma once
// The managed state: one value per type, made on first use and living as long as the state does
// (for the application, until the process ends). Each module names its own state type, so the
// core knows none of them: `ctx.state.get<reminders::ReminderFileLock>()`.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace tovrin {

class AppState {
 public:
  template <class T>
  T& get() {
    return *shared<T>();
  }

  // For work that may outlive the caller's reference (a pool task holds its own share).
  template <class T>
  std::shared_ptr<T> shared() {
    std::lock_guard lock(mutex_);
    auto& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return std::static_pointer_cast<T>(slot);
  }

 private:
  std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace tovrin
