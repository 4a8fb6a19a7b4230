/*
 * Reads picture, picture container, web frame and attached file objects into plain structs. Each
 * parser first checks the object's kind, then looks its properties up one by one, and the first
 * lookup that fails ends the parse with that error. Most properties may be absent and stay empty;
 * a few are required or fall back to a default. Links to containers are returned as ids only, so
 * the caller has to find those objects and pass them to the container parsers here.
 */
#include "parser/one/property_set/image_node.h"

#include <fmt/format.h>

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {

// No property is required here: an image object with none of them still parses. Failure comes from
// a wrong kind or from a property that is present but malformed.
ErrorOr<ImageData> parse_image_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::ImageNode));
  ImageData data;
  data.last_modified = TOVRIN_TRY(get_time(object, P::LastModifiedTime));
  data.picture_container = TOVRIN_TRY(get_object_ref(P::PictureContainer, object));
  data.web_picture_container = TOVRIN_TRY(get_object_ref(P::WebPictureContainer14, object));
  data.layout_max_width = TOVRIN_TRY(get_float(object, P::LayoutMaxWidth));
  data.layout_max_height = TOVRIN_TRY(get_float(object, P::LayoutMaxHeight));
  // An absent flag and a stored false give the same result, so callers cannot tell them apart.
  data.is_layout_size_set_by_user = TOVRIN_TRY(get_bool(object, P::IsLayoutSizeSetByUser)).value_or(false);
  data.language_code = TOVRIN_TRY(get_u32(object, P::LanguageId));
  data.alt_text = TOVRIN_TRY(get_text(P::ImageAltText, object));
  data.layout_alignment_in_parent = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentInParent, object));
  data.layout_alignment_self = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentSelf, object));
  data.file_name = TOVRIN_TRY(get_text(P::ImageFilename, object));
  data.displayed_page_number = TOVRIN_TRY(get_u32(object, P::DisplayedPageNumber));
  data.text = TOVRIN_TRY(get_text(P::RichEditTextUnicode, object));
  data.text_language_code = TOVRIN_TRY(get_u16(object, P::RichEditTextLangId));
  data.picture_width = TOVRIN_TRY(get_float(object, P::PictureWidth));
  data.picture_height = TOVRIN_TRY(get_float(object, P::PictureHeight));
  data.hyperlink_url = TOVRIN_TRY(get_text(P::WzHyperlinkUrl, object));
  data.offset_horizontal = TOVRIN_TRY(get_float(object, P::OffsetFromParentHoriz));
  data.offset_vertical = TOVRIN_TRY(get_float(object, P::OffsetFromParentVert));
  data.is_background = TOVRIN_TRY(get_bool(object, P::IsBackground)).value_or(false);
  // Tags are nested property sets inside this object, so they are parsed in full here, while the
  // contents below stay a list of ids.
  data.note_tags = TOVRIN_TRY(get_note_tag_states_or_empty(object));
  data.contents = TOVRIN_TRY(get_refs_or_empty(object, P::ContentChildNodes));
  return data;
}

ErrorOr<PictureContainerData> parse_picture_container(const Object& object) {
  std::uint32_t kind = object.jc_id.value;
  // Two kinds share this layout, which is why the single-kind check_kind is not used; the error
  // text has the same form.
  if (kind != static_cast<std::uint32_t>(KnownJcId::PictureContainer) &&
      kind != static_cast<std::uint32_t>(KnownJcId::XpsContainer))
    return node_error(fmt::format("unexpected object type: 0x{:X}", kind));
  PictureContainerData data;
  // Missing data is accepted here and becomes an empty blob, unlike in
  // parse_embedded_file_container, which fails.
  data.data = object.file_data ? *object.file_data : empty_file_blob();
  data.extension = TOVRIN_TRY(get_text(P::PictureFileExtension, object));
  return data;
}

ErrorOr<IFrameData> parse_iframe_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::IFrameNode));
  IFrameData data;
  data.embed_type = TOVRIN_TRY(get_u32(object, P::ImageEmbedType));
  // The URL is the one property a frame cannot do without. A wrong type is reported by get_text
  // first; the message here covers absence only.
  data.source_url = TOVRIN_TRY(required(get_text(P::ImageEmbeddedUrl, object), "iframe has no source URL"));
  return data;
}

ErrorOr<EmbeddedFileData> parse_embedded_file_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::EmbeddedFileNode));
  EmbeddedFileData data;
  // Required here, though optional for images, because the field is a plain Time with no empty
  // state.
  data.last_modified =
      TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "embedded file has no last modified time"));
  data.icon_container = TOVRIN_TRY(get_object_ref(P::PictureContainer, object));
  data.layout_max_width = TOVRIN_TRY(get_float(object, P::LayoutMaxWidth));
  data.layout_max_height = TOVRIN_TRY(get_float(object, P::LayoutMaxHeight));
  data.is_layout_size_set_by_user = TOVRIN_TRY(get_bool(object, P::IsLayoutSizeSetByUser)).value_or(false);
  data.text = TOVRIN_TRY(get_text(P::RichEditTextUnicode, object));
  data.text_language_code = TOVRIN_TRY(get_u16(object, P::RichEditTextLangId));
  data.layout_alignment_in_parent = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentInParent, object));
  data.layout_alignment_self = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentSelf, object));
  data.file_container = TOVRIN_TRY(get_object_ref(P::EmbeddedFileContainer, object));
  data.file_name = TOVRIN_TRY(get_text(P::EmbeddedFileName, object));
  data.source_path = TOVRIN_TRY(get_text(P::SourceFilepath, object));
  // Absence leaves the type Unknown, while a stored number must be 1 or 2. A stored 0 or 3
  // therefore fails the whole file node, with "invalid file type: 3" for the latter.
  auto media = TOVRIN_TRY(get_u32(object, P::IRecordMedia, "file type status is not a u32"));
  if (media) {
    if (*media == 1) data.file_type = FileType::Audio;
    else if (*media == 2) data.file_type = FileType::Video;
    else return node_error(fmt::format("invalid file type: {}", *media));
  }
  data.picture_width = TOVRIN_TRY(get_float(object, P::PictureWidth));
  data.picture_height = TOVRIN_TRY(get_float(object, P::PictureHeight));
  data.offset_horizontal = TOVRIN_TRY(get_float(object, P::OffsetFromParentHoriz));
  data.offset_vertical = TOVRIN_TRY(get_float(object, P::OffsetFromParentVert));
  data.note_tags = TOVRIN_TRY(get_note_tag_states_or_empty(object));
  return data;
}

ErrorOr<FileBlob> parse_embedded_file_container(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::EmbeddedFileContainer));
  // The check must come before the dereference below, as file_data may be empty.
  if (!object.file_data) return node_error("embedded file container has no data");
  return *object.file_data;
}

}  // namespace tovrin::parser
