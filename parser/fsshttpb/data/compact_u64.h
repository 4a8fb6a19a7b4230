#pragma once
// The variable-length encodings of FSSHTTPB: compact unsigned 64-bit integers, extended GUIDs,
// arrays of extended GUIDs and of cell ids, and serial numbers.

#include <cstdint>
#include <string>
#include <vector>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::fsshttpb {

struct SerialNumber {
  Guid guid;
  std::uint64_t serial = 0;

  std::string debug() const;
  bool operator==(const SerialNumber&) const = default;
};

ErrorOr<std::uint64_t> read_compact_u64(Reader& reader);
ErrorOr<ExGuid> read_compact_ex_guid(Reader& reader);
ErrorOr<std::vector<ExGuid>> read_compact_ex_guid_array(Reader& reader);
ErrorOr<CellId> read_cell_id(Reader& reader);
ErrorOr<std::vector<CellId>> read_cell_id_array(Reader& reader);
ErrorOr<SerialNumber> read_serial_number(Reader& reader);

}  // namespace tovrin::parser::fsshttpb
