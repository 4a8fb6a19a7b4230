// libFuzzer target: any bytes read as a .onepkg package and as a OneNote file; every store that
// comes out is walked object by object through the typed getters and the references, and a
// package is read into the document model as a notebook, a section file as a section.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "parser/one/property/object_reference.h"
#include "parser/one/property/simple.h"
#include "parser/onenote/notebook.h"
#include "parser/onenote/section.h"
#include "parser/onenote/store_entry.h"
#include "parser/onepkg/package_fs.h"
#include "parser/onestore/fsshttpb/packaging_store.h"

using namespace tovrin::parser;

namespace {

void read_properties(const Object& object, int depth) {
  for (const auto& [id, value] : object.props.properties.values) {
    (void)get_text(id, object);
    (void)get_latin1_text(id, object);
    (void)get_guid(id, object);
    (void)get_u16_list(id, object);
    (void)get_u32_list(id, object);
    (void)get_layout_alignment(id, object);
    (void)get_ink_dimensions(id, object);
    (void)get_object_ref(id, object);
    (void)get_object_refs(id, object);
    (void)get_object_space_refs(id, object);
    if (value.type == PropertyValue::Type::Vec) {
      (void)decode_ink_path(value.bytes);
      (void)split_nul_separated_texts(bytes_to_u16_units(value.bytes));
    }
    if (value.type == PropertyValue::Type::PropertyValues && depth < 2) {
      for (std::size_t k = 0; k < value.sets.size(); ++k) {
        auto nested = nested_object(object, JcId{value.element_id.value}, id, k);
        if (!nested.is_error()) read_properties(nested.value(), depth + 1);
      }
    }
  }
  (void)get_outline_indent_distances(object);
  if (object.file_data) (void)object.file_data->open_reader()->read_to_end();
}

void walk_space(const fsshttpb::ObjectSpace& space) {
  for (auto root : {space.content_root(), space.metadata_root()})
    if (root) (void)space.get_object(*root);
  for (const auto& [id, object] : space.objects) read_properties(object, 0);
}

void read_file(std::vector<std::uint8_t> bytes) {
  auto parsed = parse_store(make_memory_source(std::move(bytes)));
  if (parsed.is_error()) {
    (void)parsed.error().message();
    return;
  }
  auto is_section = store_is_section(parsed.value());
  if (!is_section.is_error() && is_section.value()) {
    auto section = tovrin::onenote::build_section(parsed->one_store(), "fuzz.one");
    if (section.is_error()) (void)section.error().message();
  }
  const auto* store = dynamic_cast<const fsshttpb::PackagingStore*>(&parsed->one_store());
  if (store == nullptr) return;
  (void)store->debug();
  walk_space(store->data_root_space);
  for (const auto& [cell, space] : store->object_spaces) {
    (void)store->object_space(cell);
    walk_space(space);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The desktop reader's node-size check writes a diagnostic line to standard output.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Smaller limits than the application's keep each run quick; the logic is the same.
  onepkg::PackageLimits limits{std::uint64_t{16} << 20, 512};
  auto package = onepkg::read_onepkg(std::span<const std::uint8_t>(data, size), limits);
  if (!package.is_error()) {
    for (const auto& child : onepkg::package_read_dir(*package, onepkg::TaggedPath::slash(""))) {
      (void)onepkg::package_is_dir(*package, child);
      (void)onepkg::package_read_dir(*package, child);
    }
    for (const auto& [path, stored] : package->files) {
      (void)onepkg::package_exists(*package, path.parent());
      auto bytes = onepkg::package_read_file(*package, path);
      if (bytes.is_error()) (void)bytes.error().message();
      else read_file(std::move(bytes.value()));
    }
    auto notebook = tovrin::onenote::parse_package_notebook(*package, package->toc);
    if (notebook.is_error()) (void)notebook.error().message();
  } else {
    (void)package.error().message();
  }
  read_file(std::vector<std::uint8_t>(data, data + size));
  return 0;
}
