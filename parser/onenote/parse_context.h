#pragma once
// The mutable state of one section's build, handed to every builder: the warnings, the page being
// built, the recognised word of each ink stroke of that page, and the content nesting depth.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/ids.h"
#include "parser/one/property_set/node_values.h"
#include "parser/onenote/ink.h"

namespace tovrin::onenote {

// Outline items, groups, elements and tables nest through each other as the file says; the
// file can nest them (or loop) without end, so the builders stop here with an error.
inline constexpr int kMaxContentDepth = 64;
// Outline items, elements, table cells, ink containers and recognised-text nodes one page may
// build: a child list may name one object many times, so a small file could otherwise describe an
// exponentially large page.
inline constexpr std::size_t kMaxContentItems = 200000;

struct ParseContext {
  std::vector<parser::ParseWarning> warnings;
  // The places (from 1) among the section's pages of the pages it lists whose objects cannot be
  // found, and how many pages it has listed so far.
  std::vector<std::size_t> lost_pages;
  std::size_t listed_pages = 0;
  // Set while a page is built; copied into each warning raised meanwhile.
  std::optional<parser::PageLabel> current_page;
  std::unordered_map<parser::ExGuid, RecognizedWord> stroke_words;
  // How deep the content builders are nested right now, and how many items the page has built.
  int depth = 0;
  std::size_t items = 0;
};

// Appends a warning labelled with the current page and writes it to the log.
void warn(ParseContext& context, std::string message);

// Counts the next listed page as lost, with a warning saying why: the section keeps its other pages.
void lose_page(ParseContext& context, std::string_view why);

}  // namespace tovrin::onenote
