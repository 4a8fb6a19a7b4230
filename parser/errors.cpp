/*
 * Turns the reader's errors into text in two forms. message() puts a sentence opening chosen by
 * the kind before the detail, while debug() shows the kind's name and wraps the detail in a shape
 * that also depends on the kind. Both work from switches over ErrorKind, so a new kind needs an
 * entry in prefix and in kind_name, and a look at the special cases in message() and debug(). The
 * functions at the end build errors with fixed wording and the source place that checks add to
 * their text.
 */
#include "parser/errors.h"

#include <fmt/format.h>

namespace tovrin::parser {

namespace {

// An opening that takes a detail ends in a space, so the detail can follow directly. The three
// that do not are complete in themselves, and message() leaves the detail off for them. There is
// no default case, which lets the compiler warn about a kind that is left out; a value outside the
// enum gives an empty text.
std::string_view prefix(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::UnexpectedEof: return "Unexpected end of file";
    case ErrorKind::NotATocFile: return "Not a table of contents file: ";
    case ErrorKind::NotASectionFile: return "Not a section file: ";
    case ErrorKind::TocFileMissing: return "Table of contents file is missing in dir ";
    case ErrorKind::MalformedData: return "Malformed data: ";
    case ErrorKind::MalformedOneNoteData: return "Malformed OneNote data: ";
    case ErrorKind::MalformedOneNoteFileData: return "Malformed OneNote file data: ";
    case ErrorKind::MalformedOneStoreData: return "Malformed OneStore data: ";
    case ErrorKind::MalformedFssHttpBData: return "Malformed FSSHTTPB data: ";
    case ErrorKind::NotFssHttpBData: return "Not FSSHTTPB data: ";
    case ErrorKind::NotLocalOneStore: return "Not local OneStore data: ";
    case ErrorKind::ParseValidationFailed: return "Post-parse validation failed: ";
    case ErrorKind::ResolutionFailed: return "Failed to resolve: ";
    case ErrorKind::InvalidUuid: return "Invalid UUID: ";
    case ErrorKind::IO: return "I/O failure: ";
    case ErrorKind::Utf16Error: return "Malformed UTF-16 string: ";
    case ErrorKind::Utf16MissingNull: return "UTF-16 string is missing null terminator: ";
    case ErrorKind::InvalidPath: return "Invalid path: ";
    case ErrorKind::MalformedPackage: return "Malformed OneNote package: ";
    case ErrorKind::PasswordProtected: return "The section is password-protected";
    case ErrorKind::OldFormat: return "The section was made by OneNote 2007 or earlier";
  }
  return "";
}

}  // namespace

// The view refers to a string literal, so it stays valid for as long as the caller keeps it.
std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::UnexpectedEof: return "UnexpectedEof";
    case ErrorKind::NotATocFile: return "NotATocFile";
    case ErrorKind::NotASectionFile: return "NotASectionFile";
    case ErrorKind::TocFileMissing: return "TocFileMissing";
    case ErrorKind::MalformedData: return "MalformedData";
    case ErrorKind::MalformedOneNoteData: return "MalformedOneNoteData";
    case ErrorKind::MalformedOneNoteFileData: return "MalformedOneNoteFileData";
    case ErrorKind::MalformedOneStoreData: return "MalformedOneStoreData";
    case ErrorKind::MalformedFssHttpBData: return "MalformedFssHttpBData";
    case ErrorKind::NotFssHttpBData: return "NotFssHttpBData";
    case ErrorKind::NotLocalOneStore: return "NotLocalOneStore";
    case ErrorKind::ParseValidationFailed: return "ParseValidationFailed";
    case ErrorKind::ResolutionFailed: return "ResolutionFailed";
    case ErrorKind::InvalidUuid: return "InvalidUuid";
    case ErrorKind::IO: return "IO";
    case ErrorKind::Utf16Error: return "Utf16Error";
    case ErrorKind::Utf16MissingNull: return "Utf16MissingNull";
    case ErrorKind::InvalidPath: return "InvalidPath";
    case ErrorKind::MalformedPackage: return "MalformedPackage";
    case ErrorKind::PasswordProtected: return "PasswordProtected";
    case ErrorKind::OldFormat: return "OldFormat";
  }
  return "";
}

std::string Error::message() const {
  std::string text(prefix(kind));
  // These three kinds must match the openings in prefix that have no trailing space; otherwise the
  // detail would run into the last word. For the others the parts are simply joined: IO with "disk
  // full" gives "I/O failure: disk full".
  if (kind != ErrorKind::UnexpectedEof && kind != ErrorKind::PasswordProtected && kind != ErrorKind::OldFormat)
    text += detail;
  return text;
}

std::string Error::debug() const {
  std::string_view name = kind_name(kind);
  // Doubled braces are how fmt writes a single one. IO with the detail "disk full" gives: Error {
  // kind: IO { err: "disk full" } }. The field name, one of file, dir, err or message, follows
  // from the kind.
  switch (kind) {
    case ErrorKind::UnexpectedEof: return fmt::format("Error {{ kind: {} }}", name);
    case ErrorKind::NotATocFile:
    case ErrorKind::NotASectionFile: return fmt::format("Error {{ kind: {} {{ file: \"{}\" }} }}", name, detail);
    case ErrorKind::TocFileMissing: return fmt::format("Error {{ kind: {} {{ dir: \"{}\" }} }}", name, detail);
    case ErrorKind::InvalidUuid:
    case ErrorKind::IO:
    case ErrorKind::Utf16Error:
    case ErrorKind::Utf16MissingNull: return fmt::format("Error {{ kind: {} {{ err: \"{}\" }} }}", name, detail);
    case ErrorKind::InvalidPath:
    case ErrorKind::MalformedPackage: return fmt::format("Error {{ kind: {} {{ message: \"{}\" }} }}", name, detail);
    // The remaining kinds show the detail in parentheses. PasswordProtected and OldFormat come
    // here too, so without a detail they end in ("").
    default: return fmt::format("Error {{ kind: {}(\"{}\") }}", name, detail);
  }
}

// The unit is written in hexadecimal without a prefix and the index in decimal: unit 0xD800 at 3
// gives "unpaired UTF-16 surrogate d800 at index 3".
Error utf16_error(std::uint16_t unit, std::size_t index) {
  return Error{ErrorKind::Utf16Error, fmt::format("unpaired UTF-16 surrogate {:x} at index {}", unit, index)};
}

Error utf16_missing_null_error() { return Error{ErrorKind::Utf16MissingNull, "missing terminating nul value"}; }

// The source path as the tree names it: a compiler cache may hand the compiler paths relative to
// the build folder, which the prefix map does not shorten.
std::string location_suffix(const char* file, int line) {
  // Only leading steps are dropped, one per turn: "../../parser/a.cpp" becomes "parser/a.cpp". The
  // loop condition guarantees a slash, so find cannot miss.
  std::string_view path(file);
  while (path.starts_with("../") || path.starts_with("./")) path.remove_prefix(path.find('/') + 1);
  return fmt::format(" (in {}:{})", path, line);
}

}  // namespace tovrin::parser
namespace tovrin::parser {
Error eof_error() { return Error{ErrorKind::UnexpectedEof, {}}; }
}  // namespace tovrin::parser
