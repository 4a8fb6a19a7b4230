#pragma once
// The reader's typed error and the value-or-error type every reading step returns. Nothing in
// the OneNote reader throws: a failure travels upward as an `Error` until the caller shows it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/error_or.h"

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
  // Sections that are whole and sound but cannot be read: their content is encrypted, or they are
  // of the format before OneNote 2010.
  PasswordProtected,
  OldFormat,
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
inline Error one_store_error(std::string message) {
  return Error{ErrorKind::MalformedOneStoreData, std::move(message)};
}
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

// A value or the reading error that prevented it.
template <typename T>
using ErrorOr = base::ErrorOr<T, Error>;

}  // namespace tovrin::parser
