// The note HTML of the ordinary blocks of a document, written in one pass: paragraphs, headings,
// quotes, dividers and list items with plain marks. The page writes the rest (tables, images,
// code, callouts, tasks, marker styles, tags, links and fonts) into the holes this leaves, each at
// the place in the HTML where its blocks belong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/block_document.h"

namespace tovrin::engine {

// The HTML as UTF-8 in the first `length` bytes of `html` (the rest is room kept for the next
// note), cut into pieces at the holes.
struct NoteHtml {
  std::string html;
  std::size_t length = 0;
  // Three numbers a hole: where it lies in `html` (bytes) and the blocks [from, to) it stands for.
  // A hole of list items always holds the whole run of items between other blocks.
  std::vector<std::uint32_t> holes;
};

// `numbers` is the list numbers' cache of list_number.
void write_note_html(const Document& doc, std::vector<std::int64_t>& numbers, NoteHtml& out);

}  // namespace tovrin::engine
