/*
 * Turns errno values and error codes into one form of reason text, such as "No such file or
 * directory (os error 2)".
 */
#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace tovrin::platform {

std::string os_error_reason(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_error_reason(const std::error_code& error) {
  // Only in these two categories is the value an errno number; a code of another category gives
  // its message without a number.
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return os_error_reason(error.value());
  }
  return error.message();
}

// Call it straight after the failure, before another call can change errno.
std::string last_os_error_reason() { return os_error_reason(errno); }

bool is_not_found(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

}  // namespace tovrin::platform
