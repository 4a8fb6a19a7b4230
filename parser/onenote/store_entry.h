#pragma once
// The door of the store reader: a OneNote file's bytes in, a parsed store out, whichever storage
// form the file uses.
#include <memory>
#include <string>
#include <string_view>

#include "parser/errors.h"
#include "parser/onestore/one_store.h"
#include "parser/onestore/shared/bytes_source.h"

namespace tovrin::parser {

namespace desktop {
class OneStoreFile;
}

// The store, with the form chosen once when the file was read.
struct ParsedStore {
  enum class Form { Desktop, Packaged };
  Form form = Form::Desktop;
  std::unique_ptr<OneStore> store;

  const OneStore& one_store() const { return *store; }
  // The desktop store, or null for a packaged one.
  const desktop::OneStoreFile* desktop() const;
};

ErrorOr<ParsedStore> parse_store(const SourcePtr& source);
// True for a section, false for a table of contents.
ErrorOr<bool> store_is_section(const ParsedStore& store);
// The last component of a path, for section names and messages.
ErrorOr<std::string> file_name_of(std::string_view path);

}  // namespace tovrin::parser
