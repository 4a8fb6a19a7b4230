/*
 * Prints two kinds of listing that do not depend on each other. One takes a store that is already
 * parsed and prints the roots and object counts of its spaces. The other takes the raw bytes of a
 * package, unpacks its file table and walks the folders recursively, parsing each OneNote file it
 * meets just far enough to name its kind.
 */
#include "tools/onenote-dump/packaged_dump.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>

#include "parser/one/property/known_ids.h"
#include "parser/onenote/store_entry.h"
#include "parser/onepkg/package_fs.h"
#include "parser/onestore/fsshttpb/packaging_store.h"

namespace tovrin::tools {
namespace {

using namespace tovrin::parser;

std::string kind_text(JcId id) {
  auto known = known_jcid(id);
  return known ? std::string(known_jcid_name(*known)) : id.text();
}

void print_space(const fsshttpb::ObjectSpace& space, const std::string& title) {
  fmt::print("object space {} (context {}){}\n", space.id.text(), space.context.text(), title);
  // A root may name an object that the space does not hold; it is then listed as missing and the
  // dump goes on.
  for (const auto& [role, id] : space.roots) {
    const Object* object = space.get_object(id);
    fmt::print("  root {}: {} ({})\n", fsshttpb::role_name(role), id.text(),
               object ? kind_text(object->jc_id) : "missing");
  }
  std::map<std::string, std::size_t> counts;
  std::size_t file_data = 0;
  for (const auto& [id, object] : space.objects) {
    ++counts[kind_text(object.jc_id)];
    if (object.file_data) ++file_data;
  }
  fmt::print("  objects: {}{}\n", space.objects.size(),
             file_data ? fmt::format(" ({} with file data)", file_data) : std::string());
  for (const auto& [kind, count] : counts) fmt::print("    {}: {}\n", kind, count);
}

// What a file inside a package is, as one line.
std::string file_kind(const std::vector<std::uint8_t>& bytes) {
  auto parsed = parse_store(make_memory_source(bytes));
  if (parsed.is_error()) return "unreadable: " + parsed.error().message();
  auto section = store_is_section(parsed.value());
  if (section.is_error()) return "unreadable: " + section.error().message();
  return fmt::format("{}, {}", section.value() ? "section" : "table of contents",
                     parsed->form == ParsedStore::Form::Packaged ? "packaged" : "desktop");
}

void list_dir(const onepkg::PackageFs& fs, const onepkg::TaggedPath& dir, int depth) {
  auto children = onepkg::package_read_dir(fs, dir);
  // Sorting gives a stable listing and also brings equal paths together, which the erase below
  // needs because std::unique removes only neighbouring duplicates.
  std::sort(children.begin(), children.end(),
            [](const onepkg::TaggedPath& a, const onepkg::TaggedPath& b) { return a.bytes < b.bytes; });
  children.erase(std::unique(children.begin(), children.end()), children.end());
  std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (const auto& child : children) {
    // The file and folder tests are independent, so a path that is both gets a line for each.
    auto file = fs.files.find(child);
    if (file != fs.files.end()) {
      std::string kind;
      // Only these two extensions are read and parsed; other files are listed with the length from
      // the file table, without touching their contents.
      if (child.bytes.ends_with(".one") || child.bytes.ends_with(".onetoc2")) {
        auto bytes = onepkg::package_read_file(fs, child);
        kind = " [" + (bytes.is_error() ? bytes.error().message() : file_kind(*bytes)) + "]";
      }
      fmt::print("{}{} ({} bytes){}\n", indent, child.display(), file->second.length, kind);
    }
    if (onepkg::package_is_dir(fs, child)) {
      fmt::print("{}{}/\n", indent, child.display());
      list_dir(fs, child, depth + 1);
    }
  }
}

}  // namespace

void print_packaged_store(const OneStore& store) {
  // The cast is made on a pointer, so another kind of store gives null and prints nothing instead
  // of throwing.
  const auto* packaged = dynamic_cast<const fsshttpb::PackagingStore*>(&store);
  if (packaged == nullptr) return;
  fmt::print("schema: {}\n", packaged->schema.text());
  fmt::print("header: {}\n", packaged->header.debug());
  // The data root space is held apart from the others, hence the one added: with three spaces in
  // the map the line says 4.
  fmt::print("object spaces: {}\n", packaged->object_spaces.size() + 1);
  print_space(packaged->data_root_space, " (data root)");
  for (const auto& [cell, space] : packaged->object_spaces) print_space(space, "");
}

// An unreadable package ends the dump with status 1, while unreadable files inside it are only
// noted in the listing and leave the status at 0.
int dump_package(const std::vector<std::uint8_t>& bytes) {
  auto package = onepkg::read_onepkg(bytes);
  if (package.is_error()) {
    fmt::print(stderr, "{}\n", package.error().message());
    return 1;
  }
  fmt::print("package: {} files, {} folders\n", package->files.size(), package->dirs.size());
  fmt::print("table of contents: {}\n", package->toc.display());
  list_dir(*package, onepkg::TaggedPath::slash(""), 0);
  return 0;
}

}  // namespace tovrin::tools
