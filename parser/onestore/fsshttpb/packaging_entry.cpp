// Until the FSSHTTPB reader is built, packaged files end in a clear error.
#include "parser/onestore/fsshttpb/packaging_entry.h"

namespace tovrin::parser::fsshttpb {

EmbeddedPackaging find_embedded_packaging(const SourcePtr&) { return {}; }

ErrorOr<std::unique_ptr<OneStore>> read_packaging_store(Reader&) {
  return make_error(ErrorKind::MalformedFssHttpBData, "files in the FSSHTTPB packaging cannot be read yet");
}

}  // namespace tovrin::parser::fsshttpb
