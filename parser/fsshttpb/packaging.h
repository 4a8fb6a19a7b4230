#pragma once
// The alternative packaging of a OneNote file: four GUIDs and a OneNote packaging stream object
// holding the data element package, at the start of the file or behind a desktop header.

#include <cstdint>
#include <string>

#include "parser/errors.h"
#include "parser/fsshttpb/data/data_element.h"
#include "parser/ids.h"
#include "parser/onestore/shared/bytes_source.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::fsshttpb {

inline constexpr const char* kPackagingFormatGuid = "638DE92F-A6D4-4BC1-9A36-B3FC2511A5B7";

struct Packaging {
  Guid file_type;
  Guid file;
  Guid legacy_file_version;
  Guid file_format;
  ExGuid storage_index;
  Guid cell_schema;
  DataElementPackage data_element_package;
};

// Reads the packaging from the reader's position; the reader is left after its end header.
ErrorOr<Packaging> parse_packaging(Reader& reader);

}  // namespace tovrin::parser::fsshttpb
