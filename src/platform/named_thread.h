#pragma once
// A thread created with a name and an explicit stack size, joined without a time-out.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace tovrin::platform {

struct ThreadFailure {
  enum class Kind { NotCreated, Failed } kind;
  std::string reason;
};

// Runs `body` on a new thread and waits for it. An exception escaping `body` is caught at the top
// of the thread and comes back as Kind::Failed; it never ends the process from inside the thread.
std::expected<void, ThreadFailure> run_on_named_thread(const std::string& name, std::size_t stack_size,
                                                       std::function<void()> body);

}  // namespace tovrin::platform
