// Pictures and attached files, their bytes shared with the file.
#include "parser/one/property_set/image_node.h"
#include "parser/onenote/builders.h"

namespace tovrin::onenote {

// One frame per id, in the order given. An id that is not in the space ends the whole list with an
// error.
ErrorOr<std::vector<IFrame>> build_image_iframes(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space) {
  std::vector<IFrame> frames;
  for (const ExGuid& id : ids) {
    const parser::Object* object = space.get_object(id);
    if (object == nullptr) return model_error("image is missing");
    auto node = TOVRIN_TRY(parser::parse_iframe_node(*object));
    frames.push_back(IFrame{std::move(node.source_url), node.embed_type});
  }
  return frames;
}

// Parses the image node, follows its container references and moves the rest across. The main
// picture is strict: a container reference that does not resolve or parse fails the image, though
// a node with no reference at all is accepted and leaves the data at its default. The web picture
// is lenient: a missing object, a parse error or zero length just leaves shown_picture as it was.
ErrorOr<Image> build_image(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext&) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("image is missing");
  auto node = TOVRIN_TRY(parser::parse_image_node(*object));
  Image image;
  if (node.picture_container) {
    const parser::Object* container = space.get_object(*node.picture_container);
    if (container == nullptr) return model_error("image container is missing");
    auto picture = TOVRIN_TRY(parser::parse_picture_container(*container));
    image.data = std::move(picture.data);
    image.extension = std::move(picture.extension);
  }
  // Only a picture to show: without it the data is still shown as a linked file.
  if (node.web_picture_container)
    if (const parser::Object* shown = space.get_object(*node.web_picture_container); shown != nullptr)
      if (auto picture = parser::parse_picture_container(*shown); !picture.is_error() && picture->data.length > 0)
        image.shown_picture = std::move(picture->data);
  // Everything in the node's contents is read as an iframe, so an entry that fails to parse as one
  // fails the image too.
  image.iframes = TOVRIN_TRY(build_image_iframes(node.contents, space));
  image.note_tags = TOVRIN_TRY(build_note_tags(node.note_tags, space));
  image.alt_text = std::move(node.alt_text);
  image.file_name = std::move(node.file_name);
  image.recognized_text = std::move(node.text);
  image.recognized_text_language = node.text_language_code;
  image.hyperlink = std::move(node.hyperlink_url);
  // Sizes and offsets are handed on as parsed, with no scaling at this point.
  image.max_width = node.layout_max_width;
  image.max_height = node.layout_max_height;
  image.picture_width = node.picture_width;
  image.picture_height = node.picture_height;
  image.offset_horizontal = node.offset_horizontal;
  image.offset_vertical = node.offset_vertical;
  image.displayed_page_number = node.displayed_page_number;
  image.alignment_in_parent = node.layout_alignment_in_parent;
  image.alignment_self = node.layout_alignment_self;
  image.is_background = node.is_background;
  return image;
}

// There are three outcomes without an error. No name gives an empty name and empty data, a name
// without a container gives the name and empty data, and a name with a container gives both. An
// unresolved container is therefore an error only for a named file.
ErrorOr<EmbeddedFile> build_embedded_file(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext&) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("embedded file is missing");
  auto node = TOVRIN_TRY(parser::parse_embedded_file_node(*object));
  EmbeddedFile file;
  // Set up front so that the paths which read no container still leave a real, empty blob in
  // place.
  file.data = parser::empty_file_blob();
  // Without a name the file cannot be written out, so its container is not read.
  if (node.file_name) {
    file.file_name = std::move(*node.file_name);
    if (node.file_container) {
      const parser::Object* container = space.get_object(*node.file_container);
      if (container == nullptr) return model_error("embedded file container is missing");
      file.data = TOVRIN_TRY(parser::parse_embedded_file_container(*container));
    }
  }
  // Maps the stored type to the model's own enum, with Unknown as Other. A value added to FileType
  // needs a case here, or it keeps the default, which is also Other.
  switch (node.file_type) {
    case parser::FileType::Audio: file.file_type = EmbeddedFileType::Audio; break;
    case parser::FileType::Video: file.file_type = EmbeddedFileType::Video; break;
    case parser::FileType::Unknown: file.file_type = EmbeddedFileType::Other; break;
  }
  // A note tag that fails to build fails the whole file, even when its data has been read.
  file.note_tags = TOVRIN_TRY(build_note_tags(node.note_tags, space));
  file.max_width = node.layout_max_width;
  file.max_height = node.layout_max_height;
  file.offset_horizontal = node.offset_horizontal;
  file.offset_vertical = node.offset_vertical;
  return file;
}

}  // namespace tovrin::onenote
