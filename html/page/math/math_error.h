#pragma once
// The error value of equation conversion: one English message. The first error ends the work on
// the equation and no partial result is kept.
#include <string>
#include <utility>

#include "base/error_or.h"

namespace tovrin::html::math {

struct MathError {
  std::string message;
};

template <class T>
using ErrorOr = base::ErrorOr<T, MathError>;

inline MathError math_error(std::string message) { return MathError{std::move(message)}; }

}  // namespace tovrin::html::math
