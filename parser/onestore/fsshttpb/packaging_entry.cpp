/*
 * Parses the packaging at the reader's position, builds its store by value, then moves that to the
 * heap behind the OneStore interface; a failure in either step ends the read.
 */
#include "parser/onestore/fsshttpb/packaging_entry.h"

#include "parser/fsshttpb/packaging.h"
#include "parser/onestore/fsshttpb/packaging_store.h"

namespace tovrin::parser::fsshttpb {

ErrorOr<std::unique_ptr<OneStore>> read_packaging_store(Reader& reader) {
  Packaging packaging = TOVRIN_TRY(parse_packaging(reader));
  PackagingStore store = TOVRIN_TRY(parse_packaging_store(std::move(packaging)));
  return std::unique_ptr<OneStore>(std::make_unique<PackagingStore>(std::move(store)));
}

}  // namespace tovrin::parser::fsshttpb
