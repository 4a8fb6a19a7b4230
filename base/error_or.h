#pragma once
// The result type of the whole tree: a value or the error that prevented it. It stands in for
// std::expected where code is also compiled by clang-14, which cannot compile libstdc++ 12's
// <expected>; TOVRIN_TRY unwraps both. No dependency beyond the standard library.
#include <type_traits>
#include <utility>
#include <variant>

namespace tovrin::base {

template <typename T, typename E>
class [[nodiscard]] ErrorOr {
  static_assert(!std::is_same_v<T, E>, "a value and an error of one type cannot be told apart");

 public:
  using value_type = T;
  using error_type = E;

  ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  ErrorOr(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  bool is_error() const { return !has_value(); }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T release_value() { return std::move(std::get<0>(state_)); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }
  E release_error() { return std::move(std::get<1>(state_)); }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

 private:
  std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] ErrorOr<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  ErrorOr() = default;
  ErrorOr(E error) : error_(std::move(error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  bool is_error() const { return failed_; }
  explicit operator bool() const { return !failed_; }
  void value() const {}
  void release_value() {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }
  E release_error() { return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

namespace detail {

// What TOVRIN_TRY returns on failure: the bare error for an ErrorOr, which converts back into the
// caller's ErrorOr; std::unexpected for a std::expected (found through its own unexpected_type, so
// this header needs no <expected>).
template <typename T, typename E>
E failure_of(ErrorOr<T, E>&& result) {
  return result.release_error();
}
template <typename Expected>
typename Expected::unexpected_type failure_of(Expected&& result) {
  return typename Expected::unexpected_type(std::forward<Expected>(result).error());
}

}  // namespace detail
}  // namespace tovrin::base

// Evaluates an ErrorOr or std::expected expression; on failure returns its error from the
// enclosing function, otherwise yields the value. Variadic, so that a comma of a template's
// arguments in the expression needs no extra parentheses.
#define TOVRIN_TRY(...)                                                                                            \
  ({                                                                                                               \
    auto tovrin_try_result_ = (__VA_ARGS__);                                                                       \
    if (!tovrin_try_result_.has_value()) return ::tovrin::base::detail::failure_of(std::move(tovrin_try_result_)); \
    std::move(tovrin_try_result_).value();                                                                         \
  })
