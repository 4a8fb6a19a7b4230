#pragma once
// A notebook: its sections and section groups in navigation order.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onenote/section.h"
#include "parser/onepkg/package_fs.h"

namespace tovrin::onenote {

struct SectionEntry;

// A folder of sections with its own table of contents.
struct SectionGroup {
  std::string display_name;
  std::vector<SectionEntry> entries;
};

struct SectionEntry {
  std::variant<Section, SectionGroup> value;
  const Section* section() const { return std::get_if<Section>(&value); }
  const SectionGroup* group() const { return std::get_if<SectionGroup>(&value); }
};

// Why a section of a notebook is not among its entries.
enum class Unreadable : std::uint8_t { PasswordProtected, OldFormat, Damaged, Missing };

struct UnreadableSection {
  // Its path inside the notebook: the names of its section groups, then its own, joined by "/".
  std::string name;
  Unreadable why = Unreadable::Damaged;
};

struct Notebook {
  std::vector<SectionEntry> entries;
  // One per entry of this table of contents that could not be read.
  std::vector<parser::ParseWarning> warnings;
  // Every section or group that could not be read or is missing, this notebook's groups' included.
  std::vector<UnreadableSection> unreadable;
  std::optional<parser::Color> color;
};

// What a failure to read a section says about the section.
Unreadable unreadable_because(const parser::Error& failure);

// A notebook from its table of contents on disk, with the folder of sections beside it.
parser::ErrorOr<Notebook> parse_notebook_dir(std::string_view toc_path);
// A notebook from a .onepkg package on disk, unpacked in memory.
parser::ErrorOr<Notebook> parse_onepkg_notebook(std::string_view package_path);
parser::ErrorOr<Notebook> parse_package_notebook(const parser::onepkg::PackageFs& package,
                                                 const parser::onepkg::TaggedPath& toc_path);

// An entry name of a table of contents read as a relative Windows path: "." parts dropped, each
// name part cleaned of the characters a file name cannot hold. Absolute paths, ".." and drive or
// root parts are refused.
parser::ErrorOr<std::vector<std::string>> entry_name_components(std::string_view name);

}  // namespace tovrin::onenote
