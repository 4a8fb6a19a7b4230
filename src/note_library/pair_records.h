#pragma once
// Lists of two-text records from command arguments ({from, to} moves, {dateFolder, fileName}
// queries): each element an object with both keys (others ignored) or an array of the two texts
// in field order. Any refused element refuses the whole list, with the reader's message.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace tovrin::note_library {

struct PairRecordShape {
  std::string_view struct_name;  // "NoteMove"
  std::string_view first_key;    // "from"
  std::string_view second_key;   // "to"
};

std::expected<std::vector<std::pair<std::string, std::string>>, std::string> read_pair_records(
    const json& value, const PairRecordShape& shape);

}  // namespace tovrin::note_library
