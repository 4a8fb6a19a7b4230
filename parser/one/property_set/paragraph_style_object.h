#pragma once
// The style of a run or a paragraph. An object of another kind is not a failure: it gives the
// fallback style and a warning.
#include <cstdint>
#include <optional>

#include "parser/onenote/parse_context.h"
#include "parser/onenote/rich_text.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct ParagraphStyleData {
  onenote::ParagraphStyling style;
  bool text_run_is_embedded_object = false;
  std::optional<std::uint32_t> embedded_object_type;
};

ErrorOr<ParagraphStyleData> parse_paragraph_style_object(const Object& object, onenote::ParseContext& context);

}  // namespace tovrin::parser
