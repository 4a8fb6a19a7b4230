#pragma once
// The converter's error value: a message, and the message of the error it wraps. The import shows
// only the outermost message. No exceptions: <expected> is not used because the fuzzers build this
// library with clang-14.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tovrin::html {

struct Report {
  std::string message;
  std::string cause;
};

inline Report report(std::string message) { return Report{std::move(message), {}}; }
inline Report wrap_report(std::string message, std::string cause) { return Report{std::move(message), std::move(cause)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Report error) : state_(std::in_place_index<1>, std::move(error)) {}
  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& operator*() & { return std::get<0>(state_); }
  T&& operator*() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &std::get<0>(state_); }
  const Report& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Report> state_;
};

// Success, or the report of the first failure.
using Status = std::optional<Report>;

}  // namespace tovrin::html
