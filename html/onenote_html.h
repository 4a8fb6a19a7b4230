#pragma once
// Reads the converter's output folder back into sections of self-contained pages: each page's body
// without scripts and title block, its pictures and attachments inlined as data addresses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html/report.h"

namespace tovrin::html {

struct ConvertedPage {
  std::string title;
  std::string html;
  std::int32_t level = 0;
};

struct ConvertedSection {
  std::string name;
  std::vector<ConvertedPage> pages;
  // Set, without pages, for a section of a notebook that could not be read: why, as a word the
  // page turns into its own text ("passwordProtected", "oldFormat", "damaged", "missing").
  std::optional<std::string> unreadable;
  // The section groups it lies in inside its notebook, outermost first, as their folders are named.
  std::vector<std::string> groups;
  // The places (from 1) among its pages of the pages it lists that could not be read.
  std::vector<std::size_t> lost_pages;
};

enum class HtmlFileKind { NotebookFile, SectionFile, PageFile };

Result<std::vector<ConvertedSection>> read_converted_output(const std::string& output_folder);
// One section file of the output read back, as read_converted_output reads it; nothing when the
// file is no readable section. `root` is the output folder's canonical path.
std::optional<ConvertedSection> read_converted_section(const std::string& path, const std::string& root);
// The order read_converted_output gives the sections in: by their files' paths, folder by folder.
bool before_in_output(const std::string& path, const std::string& other);
HtmlFileKind classify_html_file(std::string_view text);

std::optional<std::size_t> find_ignore_ascii_case(std::string_view text, std::string_view needle, std::size_t from = 0);
std::optional<std::string> attribute_value(std::string_view tag, std::string_view name);
std::string strip_tags(std::string_view text);
std::string decode_entities(std::string_view text);
std::string percent_decode(std::string_view text);
std::string page_body(const std::string& text);
std::string remove_scripts(const std::string& text);
std::string remove_title_block(const std::string& text);
// `root` is the output folder's canonical path: only files inside it are inlined.
std::string inline_sources(const std::string& text, const std::string& page_folder, const std::string& root);
std::string mime_type_for(std::string_view path, const std::vector<std::uint8_t>& bytes);
std::string base64_encode(const std::vector<std::uint8_t>& bytes);

}  // namespace tovrin::html
