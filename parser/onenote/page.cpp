// Pages of a page series: metadata, title, recognised handwriting, contents and times.
#include <fmt/format.h>

#include "parser/log.h"
#include "parser/one/property/time.h"
#include "parser/one/property_set/page_node.h"
#include "parser/one/property_set/page_series_node.h"
#include "parser/onenote/builders.h"

namespace tovrin::onenote {

// Builds the pages of one page series from their object spaces. build_page_series_pages walks the
// listed spaces in order, leaves out those it cannot find or whose metadata is of another kind,
// and hands the rest to build_page, which goes from the metadata root and the content root to the
// page node and then builds title, handwriting and contents. The ParseContext passed through
// carries the warnings, the current page's label and the item count. An error from build_page ends
// the whole series, while a page left out costs only a warning.
ErrorOr<std::vector<Outline>> build_title_outlines(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                   ParseContext& context) {
  std::vector<Outline> outlines;
  for (const ExGuid& id : ids) outlines.push_back(TOVRIN_TRY(build_outline(id, space, context)));
  return outlines;
}

// Metadata and content hang from two separate roots of the space, and both must resolve before
// anything is built. A missing id or object is an error here, unlike an absent title, handwriting
// or modification time, which leaves its field empty.
ErrorOr<Page> build_page(const ObjectSpaceAccess& space, ParseContext& context) {
  auto metadata_id = space.metadata_root();
  if (!metadata_id) return model_error("page metadata id is missing");
  const parser::Object* metadata_object = space.get_object(*metadata_id);
  if (metadata_object == nullptr) return model_error("page metadata object is missing");
  auto metadata = TOVRIN_TRY(parser::parse_page_metadata(*metadata_object));

  auto content_id = space.content_root();
  if (!content_id) return model_error("page content id is missing");
  const parser::Object* manifest = space.get_object(*content_id);
  if (manifest == nullptr) return model_error("page object is missing");
  // The content root is a manifest that only names the page node, so a second lookup is needed to
  // reach the page itself.
  ExGuid page_id = TOVRIN_TRY(parser::parse_page_manifest_node(*manifest));
  const parser::Object* page_object = space.get_object(page_id);
  if (page_object == nullptr) return model_error("page object is missing");
  auto node = TOVRIN_TRY(parser::parse_page_node(*page_object));

  Page page;
  // The item count is per page, so it starts again here, ahead of the title, whose outlines are
  // built with the same context.
  context.items = 0;
  if (node.structure) {
    const parser::Object* title_object = space.get_object(*node.structure);
    if (title_object == nullptr) return model_error("title object is missing");
    auto title_node = TOVRIN_TRY(parser::parse_title_node(*title_object));
    Title title;
    title.outlines = TOVRIN_TRY(build_title_outlines(title_node.children, space, context));
    title.alignment_in_parent = title_node.layout_alignment_in_parent;
    title.alignment_self = title_node.layout_alignment_self;
    title.offset_horizontal = title_node.offset_horizontal;
    title.offset_vertical = title_node.offset_vertical;
    page.title = std::move(title);
  }

  std::optional<std::string> title_from_title;
  if (page.title && !page.title->outlines.empty())
    title_from_title = extract_page_title_text(page.title->outlines.front());
  // The label needs the title text, so it can be set only once the title's outlines are built. It
  // keeps that text as extracted, before hyperlink field codes are stripped.
  context.current_page = parser::PageLabel{metadata.entity_guid, title_from_title.value_or("<Unknown title>")};

  if (node.recognized_text)
    page.recognized_text = TOVRIN_TRY(read_page_recognized_text(*node.recognized_text, space, context));
  page.contents = TOVRIN_TRY(build_page_contents(node.content, space, context));
  // The context outlives this page; without the clear, this page's stroke words would still be
  // there when the next one is built.
  context.stroke_words.clear();
  page.identifier = metadata.entity_guid.text();
  context.current_page.reset();

  auto created = parser::timestamp_to_datetime(metadata.created_at);
  // A creation time that cannot be converted does not fail the page: it gets a warning and
  // 1970-01-01 00:00 instead.
  if (created.is_error()) {
    warn(context, "invalid page creation timestamp: " + created.error().message());
    page.created = parser::DateTime{1970, 1, 1, 0, 0};
  } else {
    page.created = created.value();
  }
  if (node.last_modified) page.updated = parser::time32_to_datetime(*node.last_modified);

  if (title_from_title) {
    page.title_text = strip_hyperlink_field_codes(std::move(*title_from_title));
  } else {
    // With no usable title, the first outline in page order that yields text names the page. Given
    // an image, an outline opening with a table and an outline opening with "Notes", the result is
    // "Notes"; if none yields text, title_text stays empty.
    for (const PageContent& content : page.contents) {
      const auto* outline = std::get_if<Outline>(&content);
      if (outline == nullptr) continue;
      if (auto text = extract_page_title_text(*outline)) {
        page.title_text = std::move(*text);
        break;
      }
    }
  }
  page.author = std::move(node.author);
  page.height = node.page_height;
  page.level = metadata.page_level;
  return page;
}

namespace {

// A page space whose metadata root is some other kind of object (a file that keeps a page's
// history where its current state belongs) holds no page that can be read; the section keeps its
// other pages.
std::optional<parser::JcId> foreign_metadata_kind(const ObjectSpaceAccess& space) {
  // A missing id or object is not reported as foreign: the empty result lets build_page run and
  // raise its own error for it.
  auto metadata_id = space.metadata_root();
  if (!metadata_id) return std::nullopt;
  const parser::Object* metadata = space.get_object(*metadata_id);
  if (metadata == nullptr || metadata->jc_id.value == static_cast<std::uint32_t>(parser::KnownJcId::PageMetadata))
    return std::nullopt;
  return metadata->jc_id;
}

}  // namespace

ErrorOr<std::vector<Page>> build_page_series_pages(const std::vector<parser::CellId>& spaces,
                                                   const parser::OneStore& store, ParseContext& context) {
  std::vector<Page> pages;
  for (const parser::CellId& id : spaces) {
    const ObjectSpaceAccess* space = store.object_space(id);
    if (space == nullptr) {
      lose_page(context, "its page space cannot be found");
      continue;
    }
    if (auto kind = foreign_metadata_kind(*space)) {
      std::string message =
          fmt::format("page {} skipped: its metadata is a {} object, not page metadata", id.first.text(), kind->text());
      // The log call comes first because the push below moves the message away.
      parser::log_warning(message);
      // No current page is set for a space that is never built, so the label is made by hand from
      // the space's own id.
      parser::push_parse_warning(
          context.warnings,
          parser::ParseWarning{std::move(message), parser::PageLabel{id.first.guid, "<Unknown title>"}});
      continue;
    }
    pages.push_back(TOVRIN_TRY(build_page(*space, context)));
    // Counts across all series of the section, since they share the context. After two built pages
    // the count is 2, so a page lost next takes place 3.
    ++context.listed_pages;
  }
  return pages;
}

}  // namespace tovrin::onenote
