#pragma once
// The naming state of one section while it is written.
#include <set>
#include <string>

namespace tovrin::html {

struct SectionContext {
  // Image and attachment file names used in the section folder.
  std::set<std::string> image_names;
  // Page file names (without ".html"), lower-cased so names differing only in case do not meet.
  std::set<std::string> page_names;
};

}  // namespace tovrin::html
