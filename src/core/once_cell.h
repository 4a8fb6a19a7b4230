#pragma once
// A cell written at most once, read from any thread afterwards.
#include <mutex>
#include <optional>

namespace tovrin {

template <class T>
class OnceCell {
 public:
  // False when the cell was already filled; the new value is dropped.
  bool set(T value) {
    std::lock_guard lock(mutex_);
    if (value_) return false;
    value_ = std::move(value);
    return true;
  }
  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

}  // namespace tovrin
