#pragma once
// A file attached to a page, with its bytes shared with the OneNote file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/onenote/image.h"
#include "parser/onenote/note_tag.h"

namespace tovrin::onenote {

enum class EmbeddedFileType : std::uint8_t { Other, Audio, Video };

struct EmbeddedFile {
  // Empty when the file carries no name; the data is then empty too.
  std::string file_name;
  EmbeddedFileType file_type = EmbeddedFileType::Other;
  SharedBytes data;
  std::optional<float> max_width;
  std::optional<float> max_height;
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::vector<NoteTag> note_tags;
};

// A reader over the file's bytes.
std::unique_ptr<parser::ByteStream> embedded_file_data(const EmbeddedFile& file);

}  // namespace tovrin::onenote
