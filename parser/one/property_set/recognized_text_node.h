#pragma once
// Recognised handwriting: the words and the tree of lines and blocks above them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct RecognizedTextData {
  std::vector<std::string> texts;
  std::optional<std::uint16_t> language_id;
};

ErrorOr<RecognizedTextData> parse_recognized_text_node(const Object& object);
ErrorOr<std::vector<ExGuid>> read_recognized_text_children(const Object& object);
// The numeric parts of the ids of the strokes a word was recognised from.
ErrorOr<std::vector<std::uint32_t>> read_recognized_text_strokes(const Object& object);

}  // namespace tovrin::parser
