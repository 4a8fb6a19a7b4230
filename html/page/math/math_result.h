#pragma once
// The error value of equation conversion: one English message. The first error ends the work on
// the equation and no partial result is kept.
//
// MathResult is a small stand-in for std::expected: the equation code is also built by clang-14 for
// fuzzing, and clang-14 cannot compile libstdc++'s <expected>.
#include <string>
#include <utility>
#include <variant>

namespace tovrin::math {

struct MathError {
  std::string message;
};

template <class T>
class [[nodiscard]] MathResult {
 public:
  MathResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  MathResult(MathError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& operator*() & { return std::get<0>(state_); }
  const T& operator*() const& { return std::get<0>(state_); }
  T&& operator*() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }

  const MathError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, MathError> state_;
};

inline MathError math_error(std::string message) { return MathError{std::move(message)}; }

}  // namespace tovrin::math
