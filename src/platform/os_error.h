#pragma once
// The system's reason for a failure, in the form the front-end recognises:
// "<message> (os error <code>)". ENOENT is 2, as the "not found" code the front-end tests for.
#include <string>
#include <system_error>

namespace tovrin::platform {

std::string os_error_reason(int error_number);
std::string os_error_reason(const std::error_code& error);
// The reason for the current errno.
std::string last_os_error_reason();

// Missing file or folder: ENOENT or ENOTDIR.
bool is_not_found(const std::error_code& error);

}  // namespace tovrin::platform
