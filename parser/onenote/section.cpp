// Sections: the file's store walked from its metadata and section node to its page series.
#include "parser/onenote/section.h"

#include "base/utf8.h"
#include "parser/one/property_set/page_series_node.h"
#include "parser/one/property_set/section_node.h"
#include "parser/onenote/builders.h"
#include "parser/onenote/onenote_fs.h"
#include "parser/onenote/store_entry.h"

namespace tovrin::onenote {

// Reads a section file and builds its Section. parse_section_file parses the store, refuses one
// that is not a section, and passes it with the file name to build_section, which reads metadata
// and section node from the data root and calls parse_page_series for each series. One
// ParseContext serves the whole section, so warnings and lost pages from all series gather in it
// until the end. Missing root objects are errors; a series or page space that cannot be found only
// loses pages.
ErrorOr<Section> parse_section_file(std::string_view path) {
  auto source = TOVRIN_TRY(fs::read_file(path));
  auto store = TOVRIN_TRY(parser::parse_store(source));
  bool is_section = TOVRIN_TRY(parser::store_is_section(store));
  if (!is_section) return parser::make_error(parser::ErrorKind::NotASectionFile, base::lossy_utf8(path));
  std::string name = TOVRIN_TRY(parser::file_name_of(path));
  return build_section(store.one_store(), name);
}

// The file name is used only when the metadata has no display name, so callers can pass a store
// that did not come from a path.
ErrorOr<Section> build_section(const parser::OneStore& store, std::string_view file_name) {
  ParseContext context;
  const ObjectSpaceAccess& root = store.data_root();
  auto metadata_id = root.metadata_root();
  if (!metadata_id) return model_error("section has no metadata root");
  const parser::Object* metadata_object = root.get_object(*metadata_id);
  if (metadata_object == nullptr) return model_error("section metadata object is missing");
  auto metadata = TOVRIN_TRY(parser::parse_section_metadata(*metadata_object));

  auto content_id = root.content_root();
  if (!content_id) return model_error("section has no content root");
  const parser::Object* node_object = root.get_object(*content_id);
  if (node_object == nullptr) return model_error("section content object is missing");
  auto node = TOVRIN_TRY(parser::parse_section_node(*node_object, context));

  Section section;
  // The suffix is stripped from either source of the name, and repeatedly: "Notes.one.one" becomes
  // "Notes".
  section.display_name = metadata.display_name ? *metadata.display_name : std::string(file_name);
  while (section.display_name.ends_with(".one")) section.display_name.resize(section.display_name.size() - 4);
  for (const ExGuid& id : node.page_series) {
    auto series = TOVRIN_TRY(parse_page_series(id, store, context));
    // An empty result means the series was already counted as lost, so the remaining series still
    // get built.
    if (series) section.page_series.push_back(std::move(*series));
  }
  // Series whose ids do not resolve are lost with the pages they hold; each holds one at least.
  for (std::size_t n = node.page_series.size(); n < node.listed_series; ++n)
    lose_page(context, "its page series cannot be found");
  // Moved out only after the last lose_page call, since later entries would not reach the section.
  section.warnings = std::move(context.warnings);
  section.lost_pages = std::move(context.lost_pages);
  section.color = metadata.color;
  return section;
}

// Returns an empty optional for a series that cannot be found and an error for one that cannot be
// parsed or built, which ends the section.
ErrorOr<std::optional<PageSeries>> parse_page_series(const ExGuid& id, const parser::OneStore& store,
                                                     ParseContext& context) {
  const parser::Object* object = store.data_root().get_object(id);
  if (object == nullptr) {
    lose_page(context, "its page series cannot be found");
    return std::optional<PageSeries>{};
  }
  auto node = TOVRIN_TRY(parser::parse_page_series_node(*object));
  PageSeries series;
  series.pages = TOVRIN_TRY(build_page_series_pages(node.page_spaces, store, context));
  // The node lists more spaces than it resolved when some ids failed: 5 listed and 3 resolved
  // count two pages as lost.
  for (std::size_t n = node.page_spaces.size(); n < node.listed_spaces; ++n)
    lose_page(context, "its page space cannot be found");
  return std::optional<PageSeries>{std::move(series)};
}

}  // namespace tovrin::onenote
