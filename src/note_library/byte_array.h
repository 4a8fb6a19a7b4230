#pragma once
// Reading the `bytes` argument of save_image_asset (an array of integers 0 to 255, up to
// 50 MiB of them) into a plain byte vector, without a JSON node per byte when the request text is
// at hand: the SAX reader walks the text once and keeps only the bytes. The reader of an already
// parsed value serves transports that hand over a parsed JSON object.
//
// Both keep at most `keep` bytes and go on checking (and counting) the rest, so an oversized
// array costs no more memory than the limit; `count` is the full length.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tovrin::note_library {

struct ByteArray {
  std::vector<std::uint8_t> bytes;  // the first `keep` bytes
  std::size_t count = 0;            // all elements of the array
};

// The reason is the argument reader's message ("invalid type: string \"a\", expected u8").
std::expected<ByteArray, std::string> read_byte_array(const json& value, std::size_t keep);

// The arguments of an image save read straight from the request's JSON text. A member missing
// from the object is nullopt; an argument of the wrong shape fails with its key and reason.
struct ImageSaveText {
  std::optional<std::string> file_name;
  std::optional<ByteArray> bytes;
};
struct ArgumentFailure {
  std::string key;  // "" when the text itself is not a JSON object
  std::string reason;
};
std::expected<ImageSaveText, ArgumentFailure> read_image_save_text(std::string_view request_text, std::size_t keep);

}  // namespace tovrin::note_library
