#pragma once
// Pictures and attached files. Their bytes stay in the file's shared buffer: a model value holds a
// counted view of them, never a copy.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/onenote/note_tag.h"
#include "parser/onestore/shared/file_blob.h"

namespace tovrin::onenote {

// A shared view of bytes held by the file; an empty blob stands for no bytes.
using SharedBytes = parser::FileBlob;

// Web content embedded with a picture.
struct IFrame {
  std::string source_url;
  std::optional<std::uint32_t> embed_type;
};

// Lengths and offsets are the stored half-inch values.
struct Image {
  // Absent when the node names no picture container; empty when the container has no data.
  std::optional<SharedBytes> data;
  std::optional<std::string> extension;
  // The picture shown in place of data that is no picture: a printout's page of its document.
  std::optional<SharedBytes> shown_picture;
  std::optional<std::string> alt_text;
  std::optional<std::string> file_name;
  std::optional<std::string> recognized_text;
  std::optional<std::uint16_t> recognized_text_language;
  std::optional<std::string> hyperlink;
  std::optional<float> max_width;
  std::optional<float> max_height;
  std::optional<float> picture_width;
  std::optional<float> picture_height;
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::optional<std::uint32_t> displayed_page_number;
  std::optional<parser::LayoutAlignment> alignment_in_parent;
  std::optional<parser::LayoutAlignment> alignment_self;
  bool is_background = false;
  std::vector<IFrame> iframes;
  std::vector<NoteTag> note_tags;
};

// A reader over the image's bytes, or null when it has none.
std::unique_ptr<parser::ByteStream> image_data(const Image& image);

}  // namespace tovrin::onenote
