/*
 * Declares the plain results of reading pictures, web frames and attached files, and the functions
 * that fill them from a stored object. Optional fields keep "not stored" apart from a stored zero
 * or empty text, while plain flags fold absence into false. Containers are held as ids, to be
 * looked up and parsed in a second step by the matching container function.
 */
#pragma once
// Pictures with their data containers and web frames, and attached files with theirs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/one/property_set/note_tag_node.h"
#include "parser/onestore/one_store.h"
#include "parser/onestore/shared/file_blob.h"

namespace tovrin::parser {

struct ImageData {
  std::optional<ExGuid> picture_container;
  // The picture shown for a file that is no picture (a printout's page of its document).
  std::optional<ExGuid> web_picture_container;
  // Empty both when the object has no tags property and when its list is empty.
  std::vector<NoteTagStateData> note_tags;
  std::vector<ExGuid> contents;
  std::optional<std::string> alt_text;
  std::optional<std::string> file_name;
  std::optional<std::string> text;
  std::optional<std::string> hyperlink_url;
  // Raw seconds since 1980, which time32_to_datetime can turn into a date.
  std::optional<Time> last_modified;
  std::optional<float> layout_max_width;
  std::optional<float> layout_max_height;
  std::optional<std::uint32_t> language_code;
  std::optional<std::uint32_t> displayed_page_number;
  std::optional<std::uint16_t> text_language_code;
  std::optional<float> picture_width;
  std::optional<float> picture_height;
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::optional<LayoutAlignment> layout_alignment_in_parent;
  std::optional<LayoutAlignment> layout_alignment_self;
  bool is_layout_size_set_by_user = false;
  bool is_background = false;
};

struct PictureContainerData {
  // Empty when the container holds no file data.
  FileBlob data;
  // Kept as stored; no check ties it to the bytes in data.
  std::optional<std::string> extension;
};

struct IFrameData {
  // Present after a successful parse, though it may be an empty text.
  std::string source_url;
  std::optional<std::uint32_t> embed_type;
};

// The parser maps stored numbers by name, so Unknown means the property was absent, not that an
// unfamiliar number was read.
enum class FileType : std::uint8_t { Unknown, Audio, Video };

struct EmbeddedFileData {
  std::optional<std::string> file_name;
  std::optional<std::string> source_path;
  std::optional<std::string> text;
  std::optional<ExGuid> icon_container;
  std::optional<ExGuid> file_container;
  FileType file_type = FileType::Unknown;
  std::vector<NoteTagStateData> note_tags;
  // The 0 is only a starting value: a successful parse replaces it with the stored time, which is
  // required.
  Time last_modified = 0;
  std::optional<float> layout_max_width;
  std::optional<float> layout_max_height;
  std::optional<std::uint16_t> text_language_code;
  std::optional<float> picture_width;
  std::optional<float> picture_height;
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::optional<LayoutAlignment> layout_alignment_in_parent;
  std::optional<LayoutAlignment> layout_alignment_self;
  bool is_layout_size_set_by_user = false;
};

ErrorOr<ImageData> parse_image_node(const Object& object);
ErrorOr<PictureContainerData> parse_picture_container(const Object& object);
ErrorOr<IFrameData> parse_iframe_node(const Object& object);
ErrorOr<EmbeddedFileData> parse_embedded_file_node(const Object& object);
// Fails when the container carries no data.
ErrorOr<FileBlob> parse_embedded_file_container(const Object& object);

}  // namespace tovrin::parser
