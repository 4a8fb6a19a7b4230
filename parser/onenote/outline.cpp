// Outlines, their items and the dispatch of page and element contents by object kind.
#include <fmt/format.h>

#include "parser/one/property/known_ids.h"
#include "parser/one/property_set/page_node.h"
#include "parser/onenote/builders.h"

namespace tovrin::onenote {

using parser::KnownJcId;

namespace {

// Counts one level of content nesting for as long as it lives.
class DepthGuard {
 public:
  // The level is added here and not in check, so the destructor's decrement always matches, even
  // when check fails and the function returns early.
  explicit DepthGuard(ParseContext& context) : context_(context) { ++context_.depth; }
  ~DepthGuard() { --context_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  // Must be called after construction, since the constructor cannot report an error. It tests the
  // depth and also counts one item, so each guarded call uses up both budgets.
  ErrorOr<void> check() const {
    if (context_.depth > kMaxContentDepth) return model_error("maximum content nesting depth exceeded");
    return count_item(context_);
  }

 private:
  ParseContext& context_;
};

// Empty when the object's id is not one the parser knows. The callers treat that as malformed
// data, unlike a known kind they have no builder for.
std::optional<KnownJcId> known_kind(const parser::Object& object) {
  std::uint32_t kind = parser::jcid_of(object.jc_id.value);
  return parser::known_jcid(parser::JcId{kind});
}

// Builds the results in the order of the ids and stops at the first error, dropping what was built
// so far. One bad child therefore fails its whole parent list.
template <typename T, typename Build>
ErrorOr<std::vector<T>> build_each(const std::vector<ExGuid>& ids, Build build) {
  std::vector<T> out;
  out.reserve(ids.size());
  for (const ExGuid& id : ids) out.push_back(TOVRIN_TRY(build(id)));
  return out;
}

}  // namespace

// The count is raised and not lowered again here, so it bounds the total work where depth bounds
// the nesting. Both are needed because objects may be shared: if each item lists the next one
// twice, thirty levels already mean 2^30 visits, over a billion, from about thirty objects.
ErrorOr<void> count_item(ParseContext& context) {
  if (++context.items > kMaxContentItems) return model_error("page content has too many items");
  return {};
}

// Wraps the message in the MalformedOneNoteData kind, which unreadable_because reports as Damaged.
parser::Error model_error(std::string message) {
  return parser::make_error(parser::ErrorKind::MalformedOneNoteData, std::move(message));
}

// Three outcomes are kept apart: a missing object or an unknown id is an error, a kind with a
// builder is built, and any other known kind becomes UnknownContent so that the rest of the page
// survives. Rich text and tables fall into that last group here, as they are built as the content
// of outline elements.
ErrorOr<PageContent> build_page_content(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("page content is missing");
  auto kind = known_kind(*object);
  if (!kind) return model_error(fmt::format("invalid property set id: {}", object->jc_id.text()));
  switch (*kind) {
    case KnownJcId::OutlineNode: return PageContent{TOVRIN_TRY(build_outline(id, space, context))};
    case KnownJcId::ImageNode: return PageContent{TOVRIN_TRY(build_image(id, space, context))};
    case KnownJcId::EmbeddedFileNode: return PageContent{TOVRIN_TRY(build_embedded_file(id, space, context))};
    case KnownJcId::InkContainer: return PageContent{TOVRIN_TRY(build_ink(id, space, context, 0))};
    default: return PageContent{UnknownContent{}};
  }
}

ErrorOr<std::vector<PageContent>> build_page_contents(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                      ParseContext& context) {
  return build_each<PageContent>(ids, [&](const ExGuid& id) { return build_page_content(id, space, context); });
}

// Follows the same scheme as build_page_content with another set of kinds: text and tables are
// built here, while an outline is not and becomes UnknownContent.
ErrorOr<Content> build_element_content(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("page content is missing");
  auto kind = known_kind(*object);
  if (!kind) return model_error(fmt::format("invalid property set id: 0x{:X}", object->jc_id.value));
  switch (*kind) {
    case KnownJcId::RichTextNode: return Content{TOVRIN_TRY(build_rich_text(id, space, context))};
    case KnownJcId::TableNode: return Content{TOVRIN_TRY(build_table(id, space, context))};
    case KnownJcId::ImageNode: return Content{TOVRIN_TRY(build_image(id, space, context))};
    case KnownJcId::EmbeddedFileNode: return Content{TOVRIN_TRY(build_embedded_file(id, space, context))};
    case KnownJcId::InkContainer: return Content{TOVRIN_TRY(build_ink(id, space, context, 0))};
    default: return Content{UnknownContent{}};
  }
}

ErrorOr<std::vector<Content>> build_element_contents(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                     ParseContext& context) {
  return build_each<Content>(ids, [&](const ExGuid& id) { return build_element_content(id, space, context); });
}

// Takes no depth level itself; each item below it does so in build_outline_item. A missing object
// is an error here too, although build_page_content has already looked it up, so the function does
// not depend on its caller.
ErrorOr<Outline> build_outline(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("outline node is missing");
  auto node = TOVRIN_TRY(parser::parse_outline_node(*object));
  Outline outline;
  outline.items = TOVRIN_TRY(build_outline_items(node.children, space, context));
  outline.indents = std::move(node.indents);
  outline.child_level = node.child_level;
  outline.list_spacing = node.list_spacing;
  outline.max_height = node.layout_max_height;
  outline.max_width = node.layout_max_width;
  outline.reserved_width = node.layout_reserved_width;
  outline.min_width = node.layout_minimum_outline_width;
  outline.offset_horizontal = node.offset_horizontal;
  outline.offset_vertical = node.offset_vertical;
  outline.alignment_in_parent = node.layout_alignment_in_parent;
  outline.alignment_self = node.layout_alignment_self;
  outline.is_layout_size_set_by_user = node.is_layout_size_set_by_user;
  return outline;
}

ErrorOr<std::vector<OutlineItem>> build_outline_items(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                      ParseContext& context) {
  return build_each<OutlineItem>(ids, [&](const ExGuid& id) { return build_outline_item(id, space, context); });
}

// An item is an element or a group, and groups recurse through build_outline_items. No set of
// visited ids is kept: a group that contains itself is stopped by the guard when the depth limit
// is reached.
ErrorOr<OutlineItem> build_outline_item(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  DepthGuard depth(context);
  TOVRIN_TRY(depth.check());
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("outline item is missing");
  auto kind = known_kind(*object);
  if (!kind) return model_error(fmt::format("invalid property set id: 0x{:X}", object->jc_id.value));
  // build_outline_element opens a guard of its own while this one is still alive, so an element
  // reached this way takes two levels and counts as two items. An element nested directly in
  // another sits at depths 3 and 4 if the outer one took 1 and 2.
  if (*kind == KnownJcId::OutlineElementNode) return OutlineItem{TOVRIN_TRY(build_outline_element(id, space, context))};
  if (*kind == KnownJcId::OutlineGroup) {
    auto node = TOVRIN_TRY(parser::parse_outline_group(*object));
    OutlineGroup group;
    group.child_level = node.child_level;
    group.items = TOVRIN_TRY(build_outline_items(node.children, space, context));
    return OutlineItem{std::move(group)};
  }
  // Any other known kind is an error here, not UnknownContent, because an OutlineItem is built
  // from these two kinds alone.
  return model_error(fmt::format("invalid outline item type: {}", parser::known_jcid_name(*kind)));
}

// Gathers three separate lists: child items nested below the element, the element's own contents,
// and its list markers. The children go back through build_outline_item, which closes the
// recursion, and an error in any of the three fails the element.
ErrorOr<OutlineElement> build_outline_element(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  DepthGuard depth(context);
  TOVRIN_TRY(depth.check());
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("outline element is missing");
  auto node = TOVRIN_TRY(parser::parse_outline_element_node(*object));
  OutlineElement element;
  element.children = TOVRIN_TRY(build_outline_items(node.children, space, context));
  element.contents = TOVRIN_TRY(build_element_contents(node.contents, space, context));
  element.list_contents = TOVRIN_TRY(build_list_contents(node.list_contents, space, context));
  element.list_spacing = node.list_spacing;
  element.child_level = node.child_level;
  return element;
}

ErrorOr<std::vector<List>> build_list_contents(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                               ParseContext& context) {
  return build_each<List>(ids, [&](const ExGuid& id) { return build_list(id, space, context); });
}

}  // namespace tovrin::onenote
