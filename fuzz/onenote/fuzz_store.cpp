// libFuzzer target: any bytes through the store entry, then a walk over everything it gives, and
// through the document model: a section is built page by page, a table of contents is walked.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "parser/onenote/notebook.h"
#include "parser/onenote/section.h"
#include "parser/onenote/store_entry.h"
#include "parser/onestore/desktop/one_store_file.h"

using namespace tovrin::parser;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The node-size check writes a diagnostic line to standard output; keep the run quiet.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parse_store(make_memory_source(std::vector<std::uint8_t>(data, data + size)));
  if (parsed.is_error()) {
    (void)parsed.error().message();
    (void)parsed.error().debug();
    return 0;
  }
  auto is_section = store_is_section(parsed.value());
  const OneStore& store = parsed->one_store();
  if (!is_section.is_error() && is_section.value()) {
    auto section = tovrin::onenote::build_section(store, "fuzz.one");
    if (section.is_error()) (void)section.error().message();
  } else if (!is_section.is_error()) {
    // The table of contents alone in a package: its names are resolved, its entries are missing.
    onepkg::PackageFs package;
    package.toc = onepkg::TaggedPath::slash("Notebook/Notebook.onetoc2");
    package.dirs.insert(onepkg::TaggedPath::slash("Notebook"));
    if (!onepkg::package_add_file(package, package.toc, std::span<const std::uint8_t>(data, size)).is_error()) {
      auto notebook = tovrin::onenote::parse_package_notebook(package, package.toc);
      if (notebook.is_error()) (void)notebook.error().message();
    }
  }
  const ObjectSpaceAccess& root = store.data_root();
  for (auto id : {root.content_root(), root.metadata_root()})
    if (id) (void)root.get_object(*id);
  if (const auto* file = parsed->desktop()) {
    (void)file->debug();
    for (const auto& space : file->root_file_node_list.object_spaces) {
      (void)store.object_space(CellId{space.id, {}});
      for (const auto& [id, object] : space.objects) {
        for (const auto& ref : object.props.object_ids) (void)object.mapping->get_object_id(0, ref);
        if (object.file_data) (void)object.file_data->open_reader()->read_to_end();
      }
    }
  }
  return 0;
}
