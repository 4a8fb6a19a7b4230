#pragma once
// The packaged (FSSHTTPB) form of a OneNote file as the store entry sees it: a probe for a
// packaging stored behind a desktop header, and the reading of a packaging into a store.
#include <cstdint>
#include <memory>

#include "parser/errors.h"
#include "parser/onestore/one_store.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::fsshttpb {

struct EmbeddedPackaging {
  bool found = false;
  std::uint64_t offset = 0;  // meaningful only when found
};

// Never fails: every problem means not found.
EmbeddedPackaging find_embedded_packaging(const SourcePtr& source);

// Reads the packaging at the reader's position and builds its store.
ErrorOr<std::unique_ptr<OneStore>> read_packaging_store(Reader& reader);

}  // namespace tovrin::parser::fsshttpb
