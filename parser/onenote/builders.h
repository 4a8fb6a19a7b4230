/*
 * Declares the steps from stored objects to the document model, from a series of pages down to
 * single ink strokes. Most builders look up an ExGuid in the object space, parse the object found
 * there and build what it refers to in turn. One ParseContext is passed by reference, so what one
 * builder records there is visible to those that run later. Failures travel up as ErrorOr values,
 * and a caller decides whether to pass them on or do without the part.
 */
#pragma once
// The builders of the document model: each takes the id of the object to build, the page's object
// space and the section's parse context, and gives the owned value or the first error.
#include <cstdint>
#include <optional>
#include <vector>

#include "parser/one/property_set/note_tag_node.h"
#include "parser/one/property_set/rich_text_node.h"
#include "parser/onenote/outline.h"
#include "parser/onenote/page.h"
#include "parser/onenote/parse_context.h"
#include "parser/onestore/one_store.h"

namespace tovrin::onenote {

using parser::ErrorOr;
using parser::ExGuid;
using parser::ObjectSpaceAccess;

// Wraps a message as an error that a builder can return directly, for example when an id is not
// found in the object space.
parser::Error model_error(std::string message);
// Counts one more built item of the page; fails once the page has built too many.
ErrorOr<void> count_item(ParseContext& context);

// Takes a list of ids where build_page_content takes one. The other plural builders pair with
// their singular forms in the same way.
ErrorOr<std::vector<PageContent>> build_page_contents(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                      ParseContext& context);
ErrorOr<PageContent> build_page_content(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<Outline> build_outline(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<std::vector<OutlineItem>> build_outline_items(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                      ParseContext& context);
ErrorOr<OutlineItem> build_outline_item(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<OutlineElement> build_outline_element(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<std::vector<Content>> build_element_contents(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                     ParseContext& context);
// The result is one Content value whatever the object turns out to be, so callers need not know
// the kind behind the id beforehand.
ErrorOr<Content> build_element_content(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<std::vector<List>> build_list_contents(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                               ParseContext& context);

ErrorOr<RichText> build_rich_text(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<List> build_list(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);

ErrorOr<Image> build_image(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
// Needs no context. An id that does not resolve fails the list, and with it the image that asked
// for it.
ErrorOr<std::vector<IFrame>> build_image_iframes(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space);
// A file without a name is still built, but with empty data; its container is then not looked at.
ErrorOr<EmbeddedFile> build_embedded_file(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);

// Starts from states already parsed out of the owning node, not from ids. The space is still
// needed to resolve what the states refer to.
ErrorOr<std::vector<NoteTag>> build_note_tags(const std::vector<parser::NoteTagStateData>& states,
                                              const ObjectSpaceAccess& space);
ErrorOr<NoteTag> build_note_tag(const parser::NoteTagStateData& state, const ObjectSpaceAccess& space);

ErrorOr<Table> build_table(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<TableRow> build_table_row(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);
ErrorOr<TableCell> build_table_cell(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context);

// Ink nests up to 16 containers below the first (depths 0 to 16).
inline constexpr std::uint32_t kMaxInkDepth = 16;
// Strokes together with the box around them. The box is optional, so test it before use.
struct InkDrawing {
  std::vector<InkStroke> strokes;
  std::optional<InkBoundingBox> bounding_box;
};
// `depth` is the nesting level of this container: the outermost call passes 0, and a nested call
// passes one more than it received.
ErrorOr<Ink> build_ink(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context, std::uint32_t depth);
// The scales are optional and separate for each axis; an unset one is passed on as unset, not as
// zero.
ErrorOr<InkDrawing> build_ink_data(const ExGuid& id, const ObjectSpaceAccess& space, std::optional<float> scale_x,
                                   std::optional<float> scale_y, ParseContext& context);
ErrorOr<InkStroke> build_ink_stroke(const ExGuid& id, const ObjectSpaceAccess& space, std::optional<float> scale_x,
                                    std::optional<float> scale_y, ParseContext& context);
// `values` comes from parse_text_run_data_values, where each field may be unset, so sizes and
// offsets cannot be taken for granted.
ErrorOr<EmbeddedInk> build_embedded_ink(const ExGuid& id, const ObjectSpaceAccess& space,
                                        const parser::TextRunDataValues& values, ParseContext& context);

// Points of a stroke path: one run of values per dimension, X and Y found by their GUIDs.
ErrorOr<std::vector<InkPoint>> parse_ink_stroke_dimensions(std::vector<std::int64_t> path,
                                                           const std::vector<parser::InkDimension>& dimensions,
                                                           std::optional<float> scale_x, std::optional<float> scale_y);

// Recognised handwriting of a page; also fills the context's stroke-word map.
inline constexpr int kMaxRecognizedTextDepth = 9;
// Call it before anything that reads the stroke-word map, since this call is what fills it. The
// outer optional tells a page without a result from one with an empty list.
ErrorOr<std::optional<std::vector<std::vector<RecognizedWord>>>> read_page_recognized_text(
    const ExGuid& root, const ObjectSpaceAccess& space, ParseContext& context);

// Takes no object id: the space itself stands for the page.
ErrorOr<Page> build_page(const ObjectSpaceAccess& space, ParseContext& context);
// These ids name object spaces, not objects, so the store is needed to find them.
ErrorOr<std::vector<Page>> build_page_series_pages(const std::vector<parser::CellId>& spaces,
                                                   const parser::OneStore& store, ParseContext& context);
ErrorOr<std::vector<Outline>> build_title_outlines(const std::vector<ExGuid>& ids, const ObjectSpaceAccess& space,
                                                   ParseContext& context);

}  // namespace tovrin::onenote
