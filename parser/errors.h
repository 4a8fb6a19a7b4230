#pragma once
// The reader's typed error and the value-or-error type every reading step returns. Nothing in
// the OneNote reader throws: a failure travels upward as an `Error` until the caller shows it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tovrin::parser {

enum class ErrorKind : std::uint8_t {
  UnexpectedEof,
  NotATocFile,
  NotASectionFile,
  TocFileMissing,
  MalformedData,
  MalformedOneNoteData,
  MalformedOneNoteFileData,
  MalformedOneStoreData,
  MalformedFssHttpBData,
  NotFssHttpBData,
  NotLocalOneStore,
  ParseValidationFailed,
  ResolutionFailed,
  InvalidUuid,
  IO,
  Utf16Error,
  Utf16MissingNull,
  InvalidPath,
  MalformedPackage,
};

// The variant name, as the debug text shows it.
std::string_view kind_name(ErrorKind kind);

// One failure. `detail` is the kind's payload already in text form: the message, the file or
// folder name, or the description of the lower error; it is empty for `UnexpectedEof`.
struct Error {
  ErrorKind kind = ErrorKind::UnexpectedEof;
  std::string detail;

  // The text the user reads, e.g. "Malformed OneStore data: " + detail.
  std::string message() const;
  // "Error { kind: MalformedOneStoreData(\"...\") }"
  std::string debug() const;
  bool operator==(const Error&) const = default;
};

inline Error make_error(ErrorKind kind, std::string detail = {}) { return Error{kind, std::move(detail)}; }
Error eof_error();
inline Error one_store_error(std::string message) { return Error{ErrorKind::MalformedOneStoreData, std::move(message)}; }
inline Error validation_error(std::string message) {
  return Error{ErrorKind::ParseValidationFailed, std::move(message)};
}
inline Error resolution_error(std::string message) { return Error{ErrorKind::ResolutionFailed, std::move(message)}; }
// A UTF-16 decoding fault: the unpaired code unit and the index at which it stands.
Error utf16_error(std::uint16_t unit, std::size_t index);
Error utf16_missing_null_error();

// " (in parser/onestore/...:123)": the place of a structure check, added to its message. The
// build maps the source folder away, so no absolute build path reaches a message.
std::string location_suffix(const char* file, int line);
#define TOVRIN_HERE ::tovrin::parser::location_suffix(__FILE__, __LINE__)

// A value or the error that prevented it.
template <typename T>
class [[nodiscard]] ErrorOr {
 public:
  ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  ErrorOr(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool is_error() const { return state_.index() == 1; }
  explicit operator bool() const { return !is_error(); }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T release_value() { return std::move(std::get<0>(state_)); }
  const Error& error() const { return std::get<1>(state_); }
  Error release_error() { return std::move(std::get<1>(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] ErrorOr<void> {
 public:
  ErrorOr() = default;
  ErrorOr(Error error) : error_(std::move(error)), failed_(true) {}
  bool is_error() const { return failed_; }
  explicit operator bool() const { return !failed_; }
  void release_value() {}
  const Error& error() const { return error_; }
  Error release_error() { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace tovrin::parser

// Evaluates an ErrorOr expression; on failure returns its error from the enclosing function,
// otherwise yields the value.
#define TOVRIN_TRY(expression)                          \
  ({                                                    \
    auto tovrin_try_result_ = (expression);             \
    if (tovrin_try_result_.is_error())                  \
      return tovrin_try_result_.release_error();        \
    tovrin_try_result_.release_value();                 \
  })
