/*
 * Turns the objects that form a page's skeleton into plain data structs, one reader for each kind
 * of object. Every reader first checks the object's kind and then copies properties one at a time,
 * returning at the first error, so a caller gets a complete struct or none. Child nodes are
 * returned as ids and are not followed here; the caller has to look them up. An absent property is
 * an error where the value is required, an empty optional or list where absence is kept, and a
 * fixed default for flags and the page size.
 */
#include "parser/one/property_set/page_node.h"

#include <fmt/format.h>

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {

// Apart from the kind, nothing is required: a page without times, title, author or measurements
// still parses. An error from any getter, though, fails the whole page.
ErrorOr<PageNodeData> parse_page_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::PageNode));
  PageNodeData data;
  data.last_modified = TOVRIN_TRY(get_time(object, P::LastModifiedTime));
  data.cached_title = TOVRIN_TRY(get_text(P::CachedTitleStringFromPage, object));
  data.author = TOVRIN_TRY(get_text(P::Author, object));
  data.content = TOVRIN_TRY(get_refs_or_empty(object, P::ElementChildNodes));
  auto structure = TOVRIN_TRY(get_refs_or_empty(object, P::StructureElementChildNodes));
  // The property is a list but the field holds one id, so entries after the first are dropped, and
  // an empty or absent list leaves it unset.
  if (!structure.empty()) data.structure = structure.front();
  data.recognized_text = TOVRIN_TRY(get_object_ref(P::PageRecognizedTextContainer, object));
  data.is_portrait = TOVRIN_TRY(get_bool(object, P::PortraitPage)).value_or(false);
  data.page_width = TOVRIN_TRY(get_float(object, P::PageWidth));
  data.page_height = TOVRIN_TRY(get_float(object, P::PageHeight));
  data.page_margin_origin_x = TOVRIN_TRY(get_float(object, P::PageMarginOriginX));
  data.page_margin_origin_y = TOVRIN_TRY(get_float(object, P::PageMarginOriginY));
  data.page_margin_left = TOVRIN_TRY(get_float(object, P::PageMarginLeft));
  data.page_margin_right = TOVRIN_TRY(get_float(object, P::PageMarginRight));
  data.page_margin_top = TOVRIN_TRY(get_float(object, P::PageMarginTop));
  data.page_margin_bottom = TOVRIN_TRY(get_float(object, P::PageMarginBottom));
  // The result is unpacked by hand instead of with TOVRIN_TRY, so a failed read reports this
  // message in place of the getter's own.
  auto read_size = get_u8(object, P::PageSize);
  if (read_size.is_error()) return node_error("page size is not a u8");
  auto size = read_size.value();
  // Sizes 0 to 15 pass, while 16 fails with "invalid page size: 16". An absent size skips the test
  // and becomes 0 below, so it can no longer be told from a stored 0.
  if (size && *size > 15) return node_error(fmt::format("invalid page size: {}", *size));
  data.page_size = size.value_or(0);
  data.is_rtl = TOVRIN_TRY(get_bool(object, P::EditRootRtl)).value_or(false);
  return data;
}

ErrorOr<TitleData> parse_title_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::TitleNode));
  TitleData data;
  data.last_modified =
      TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "title node has no last_modified time"));
  // An absent child list is an error here, whereas the page, outline, group and element readers
  // take it as no children.
  data.children = TOVRIN_TRY(required(get_object_refs(P::ElementChildNodes, object), "title node has no child nodes"));
  data.offset_horizontal =
      TOVRIN_TRY(required(get_float(object, P::OffsetFromParentHoriz), "title has no horizontal offset"));
  data.offset_vertical =
      TOVRIN_TRY(required(get_float(object, P::OffsetFromParentVert), "title has no vertical offset"));
  data.layout_alignment_in_parent = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentInParent, object));
  data.layout_alignment_self = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentSelf, object));
  return data;
}

// Only the modification time, child level and indent distances must be present. Layout measures
// stay empty when absent, which keeps unset apart from zero.
ErrorOr<OutlineNodeData> parse_outline_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::OutlineNode));
  OutlineNodeData data;
  data.last_modified = TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "outline has no last modified time"));
  data.children = TOVRIN_TRY(get_refs_or_empty(object, P::ElementChildNodes));
  data.child_level =
      TOVRIN_TRY(required(get_u8(object, P::OutlineElementChildLevel), "outline node has no child level"));
  data.layout_max_height = TOVRIN_TRY(get_float(object, P::LayoutMaxHeight));
  data.layout_reserved_width = TOVRIN_TRY(get_float(object, P::LayoutOutlineReservedWidth));
  data.layout_minimum_outline_width = TOVRIN_TRY(get_float(object, P::LayoutMinimumOutlineWidth));
  data.layout_max_width = TOVRIN_TRY(get_float(object, P::LayoutMaxWidth));
  data.layout_tight_alignment = TOVRIN_TRY(get_bool(object, P::LayoutTightAlignment)).value_or(false);
  data.is_layout_size_set_by_user = TOVRIN_TRY(get_bool(object, P::IsLayoutSizeSetByUser)).value_or(false);
  data.list_spacing = TOVRIN_TRY(get_float(object, P::ListSpacingMu));
  data.indents =
      TOVRIN_TRY(required(get_outline_indent_distances(object), "outline node has no outline indent distance"));
  data.offset_horizontal = TOVRIN_TRY(get_float(object, P::OffsetFromParentHoriz));
  data.offset_vertical = TOVRIN_TRY(get_float(object, P::OffsetFromParentVert));
  data.layout_alignment_in_parent = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentInParent, object));
  data.layout_alignment_self = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentSelf, object));
  data.is_deletable = TOVRIN_TRY(get_bool(object, P::Deletable)).value_or(false);
  data.is_title_date = TOVRIN_TRY(get_bool(object, P::IsTitleDate)).value_or(false);
  // The stored flag is the negative of the field: an absent property becomes false and is then
  // inverted, so an outline is selectable unless the property is true.
  data.is_selectable = !TOVRIN_TRY(get_bool(object, P::CannotBeSelected)).value_or(false);
  data.is_title_text = TOVRIN_TRY(get_bool(object, P::IsTitleText)).value_or(false);
  data.is_read_only = TOVRIN_TRY(get_bool(object, P::IsReadOnly)).value_or(false);
  data.descendants_cannot_be_moved = TOVRIN_TRY(get_bool(object, P::DescendantsCannotBeMoved)).value_or(false);
  data.layout_tight_layout = TOVRIN_TRY(get_bool(object, P::LayoutTightLayout)).value_or(false);
  return data;
}

// The child level is required even when the group has no children.
ErrorOr<OutlineGroupData> parse_outline_group(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::OutlineGroup));
  OutlineGroupData data;
  data.last_modified =
      TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "outline group has no last modified time"));
  data.children = TOVRIN_TRY(get_refs_or_empty(object, P::ElementChildNodes));
  data.child_level =
      TOVRIN_TRY(required(get_u8(object, P::OutlineElementChildLevel), "outline group has no child level"));
  return data;
}

// ElementChildNodes goes to children, ContentChildNodes to contents and ListNodes to
// list_contents, and each of the three may be empty. Both times, the child level and both author
// references must be present.
ErrorOr<OutlineElementData> parse_outline_element_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::OutlineElementNode));
  OutlineElementData data;
  data.created_at =
      TOVRIN_TRY(required(get_time(object, P::CreationTimeStamp), "outline element has no creation timestamp"));
  data.last_modified =
      TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "outline element has no last modified time"));
  data.children = TOVRIN_TRY(get_refs_or_empty(object, P::ElementChildNodes));
  data.child_level =
      TOVRIN_TRY(required(get_u8(object, P::OutlineElementChildLevel), "outline has no child element level"));
  data.contents = TOVRIN_TRY(get_refs_or_empty(object, P::ContentChildNodes));
  data.list_contents = TOVRIN_TRY(get_refs_or_empty(object, P::ListNodes));
  data.list_spacing = TOVRIN_TRY(get_float(object, P::ListSpacingMu));
  // Only the presence of the reference is checked. The author object is not looked up here, so the
  // id may still fail to resolve later.
  data.author_original =
      TOVRIN_TRY(required(get_object_ref(P::AuthorOriginal, object), "outline element has no original author"));
  data.author_most_recent =
      TOVRIN_TRY(required(get_object_ref(P::AuthorMostRecent, object), "outline element has no most recent author"));
  data.is_rtl = TOVRIN_TRY(get_bool(object, P::OutlineElementRtl)).value_or(false);
  data.is_deletable = TOVRIN_TRY(get_bool(object, P::Deletable)).value_or(false);
  auto cannot_select = TOVRIN_TRY(get_bool(object, P::CannotBeSelected));
  // Absence gives false here, unlike in parse_outline_node; only a stored false makes the element
  // selectable.
  data.is_selectable = cannot_select ? !*cannot_select : false;
  data.is_title_text = TOVRIN_TRY(get_bool(object, P::IsTitleText)).value_or(false);
  return data;
}

}  // namespace tovrin::parser
