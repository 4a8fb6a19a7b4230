#pragma once
// The converter's error value: a message, and the message of the error it wraps. The import shows
// only the outermost message.
#include <optional>
#include <string>
#include <utility>

#include "base/error_or.h"

namespace tovrin::html {

struct Report {
  std::string message;
  std::string cause;
};

inline Report report(std::string message) { return Report{std::move(message), {}}; }
inline Report wrap_report(std::string message, std::string cause) {
  return Report{std::move(message), std::move(cause)};
}

// A value or the report of why it could not be made; TOVRIN_TRY unwraps it.
template <class T>
using Result = base::ErrorOr<T, Report>;

// Success, or the report of the first failure.
using Status = std::optional<Report>;

}  // namespace tovrin::html
