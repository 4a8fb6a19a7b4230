#pragma once
// The naming state of one section while it is written.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace tovrin::html {

struct SectionContext {
  // Image and attachment file names used in the section folder.
  std::set<std::string> image_names;
  // Page file names (without ".html"), lower-cased so names differing only in case do not meet.
  std::set<std::string> page_names;
  // The name each attached file was written under, by the bytes it holds (their source and range).
  using FileKey = std::tuple<const void*, std::uint64_t, std::uint64_t>;
  std::map<FileKey, std::string> written_files;
};

}  // namespace tovrin::html
