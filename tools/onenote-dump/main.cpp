// onenote-dump FILE: reads a OneNote section (.one) or table of contents (.onetoc2) and prints a
// summary of its store: kind, object spaces, revisions, root objects and object counts by kind.
// A package (.onepkg) is listed instead: its files, folders and the kind of each OneNote file.
// With --model it prints the document model instead: the notebook tree and each page's content.
// On failure it prints the reader's error and exits with status 1.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "parser/one/property/known_ids.h"
#include "parser/onenote/store_entry.h"
#include "parser/onestore/desktop/one_store_file.h"
#include "parser/reader/reader.h"
#include "parser/utils/utf16.h"
#include "tools/onenote-dump/model_dump.h"
#include "tools/onenote-dump/packaged_dump.h"

namespace {

using namespace tovrin::parser;

// A kind without a known name falls back to the text of its id, so unknown kinds are still told
// apart in the counts.
std::string kind_text(JcId id) {
  auto known = known_jcid(id);
  return known ? std::string(known_jcid_name(*known)) : id.text();
}

// Tells three cases apart: no root id at all ("none"), an id whose object is not in this space
// ("missing"), and an object that was found, shown by its kind.
std::string root_text(const ObjectSpaceAccess& space, std::optional<ExGuid> id) {
  if (!id) return "none";
  const Object* object = space.get_object(*id);
  return fmt::format("{} ({})", id->text(), object ? kind_text(object->jc_id) : "missing");
}

// The revisions read for each object space: those of its last revision manifest list.
std::map<ExGuid, std::vector<ExGuid>> revisions_of(const desktop::OneStoreFile& file) {
  std::map<ExGuid, std::vector<ExGuid>> out;
  for (const auto& node : file.file_node_list_root.file_node_sequence) {
    auto* reference = node.as<desktop::ObjectSpaceManifestListReferenceFND>();
    if (!reference) continue;
    // The entry is created before the inner loop, so a space whose list holds no revision start
    // still gets an empty list. A second reference to the same space appends to the same list.
    auto& list = out[reference->gosid];
    for (const auto& entry : reference->last_revision.list.file_node_sequence) {
      // A revision can start with one of three node types. At most one of these casts matches a
      // given entry, and the third type keeps its revision id inside its base part.
      if (auto* s4 = entry.as<desktop::RevisionManifestStart4FND>()) list.push_back(s4->rid);
      if (auto* s6 = entry.as<desktop::RevisionManifestStart6FND>()) list.push_back(s6->rid);
      if (auto* s7 = entry.as<desktop::RevisionManifestStart7FND>()) list.push_back(s7->base.rid);
    }
  }
  return out;
}

void print_space(const desktop::ObjectSpace& space, bool is_default, const std::vector<ExGuid>& revisions) {
  fmt::print("object space {}{}\n", space.id.text(), is_default ? " (data root)" : "");
  fmt::print("  revisions: {}\n", revisions.size());
  for (const auto& rid : revisions) fmt::print("    {}\n", rid.text());
  fmt::print("  content root: {}\n", root_text(space, space.content_root()));
  fmt::print("  metadata root: {}\n", root_text(space, space.metadata_root()));
  // Keyed by kind text, so the counts print in name order whatever order the objects are stored
  // in.
  std::map<std::string, std::size_t> counts;
  std::vector<std::string> entries;
  std::size_t file_data = 0;
  for (const auto& [id, object] : space.objects) {
    ++counts[kind_text(object.jc_id)];
    if (object.file_data) ++file_data;
    for (const auto& [prop, value] : object.props.properties.values) {
      // The property keys are compared with the low 26 bits of the known id. In the OneStore
      // format the bits above them describe the value's type, not which property it is.
      if (prop != (property_id(KnownPropertyId::FolderChildFilename) & 0x3FFFFFF)) continue;
      // The name is read from the value's bytes, so values of another type are passed over before
      // the decoding.
      if (value.type != PropertyValue::Type::Vec) continue;
      auto name = utf16_bytes_to_string(value.bytes);
      // A name that cannot be decoded keeps its place in the list as a placeholder, so the number
      // of entries stays right.
      entries.push_back(name.is_error() ? "(unreadable name)" : name.value());
    }
  }
  fmt::print("  objects: {}{}\n", space.objects.size(),
             file_data ? fmt::format(" ({} with file data)", file_data) : std::string());
  for (const auto& [kind, count] : counts) fmt::print("    {}: {}\n", kind, count);
  if (!entries.empty()) {
    std::sort(entries.begin(), entries.end());
    fmt::print("  entries:\n");
    for (const auto& entry : entries) fmt::print("    {}\n", entry);
  }
}

constexpr const char* kUsage = "usage: onenote-dump [--model] FILE (.one, .onetoc2 or .onepkg)\n";

// The file format GUID at offset 48 of a desktop or packaged store: a file with neither is no
// OneNote file at all, rather than a damaged one.
bool has_store_header(const std::vector<std::uint8_t>& bytes) {
  // The GUID takes bytes 48 to 63, so 64 bytes are the least that keep both iterators below in
  // range.
  if (bytes.size() < 64) return false;
  auto format = reader_from_bytes(std::vector<std::uint8_t>(bytes.begin() + 48, bytes.begin() + 64)).read_guid();
  if (format.is_error()) return false;
  return *format == guid_from_text("109ADD3F-911B-49F5-A5D0-1791EDC8AED8").value() ||
         *format == guid_from_text("638DE92F-A6D4-4BC1-9A36-B3FC2511A5B7").value();
}

}  // namespace

// Exits with 0 on success, 1 when the input cannot be opened or read, and 2 for wrong arguments.
// The options are settled first, then packages, then single stores, whose desktop and packaged
// forms print different summaries.
int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(kUsage, stdout);
    std::fputs(
        "Prints what a OneNote file holds (its object spaces, revisions and objects), or why it\n"
        "cannot be read. --model prints the document model: notebooks, sections, pages.\n",
        stdout);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::puts("onenote-dump " TOVRIN_VERSION);
    return 0;
  }
  if (argc == 3 && first == "--model") return tovrin::tools::dump_model(argv[2]);
  // Anything that starts with "-" counts as an option here, so a file with such a name has to be
  // given as "./-name.one". "--model" without a file ends here too.
  if (argc != 2 || first.starts_with("-")) {
    std::fprintf(stderr, "onenote-dump: wrong arguments\n%s", kUsage);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fmt::print(stderr, "{}\n", make_error(ErrorKind::IO, fmt::format("cannot open {}", argv[1])).message());
    return 1;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Packages are recognised by their extension alone, in lower case, and have to branch off here
  // because parse_store below is meant for a single store.
  if (std::string_view(argv[1]).ends_with(".onepkg")) return tovrin::tools::dump_package(bytes);
  // Has to run before the next statement, which moves the bytes away and leaves nothing to
  // inspect.
  const bool store_header = has_store_header(bytes);
  auto parsed = parse_store(make_memory_source(std::move(bytes)));
  if (parsed.is_error()) {
    // The header check only chooses the wording of the message; the parse has failed either way
    // and the status is 1 in both cases.
    if (!store_header) {
      fmt::print(stderr, "onenote-dump: {} is not a OneNote file ({})\n", argv[1], parsed.error().message());
    } else {
      fmt::print(stderr, "{}\n", parsed.error().message());
    }
    return 1;
  }
  // Telling a section from a table of contents can fail even after a successful parse, so this
  // result needs its own check before value() is used.
  auto section = store_is_section(parsed.value());
  if (section.is_error()) {
    fmt::print(stderr, "{}\n", section.error().message());
    return 1;
  }
  fmt::print("store: {}\n", section.value() ? "section" : "table of contents");
  // Null means the store is in packaged form; that branch prints its own summary and returns, so
  // the code after it can rely on the pointer.
  const desktop::OneStoreFile* file = parsed->desktop();
  if (!file) {
    fmt::print("form: packaged\n");
    tovrin::tools::print_packaged_store(parsed->one_store());
    const auto& root = parsed->one_store().data_root();
    fmt::print("data root: content root {}, metadata root {}\n", root_text(root, root.content_root()),
               root_text(root, root.metadata_root()));
    return 0;
  }
  fmt::print("form: desktop\n");
  const auto& spaces = file->root_file_node_list.object_spaces;
  fmt::print("object spaces: {}\n", spaces.size());
  // Not const, because the lookup in the loop below uses operator[], which inserts an empty list
  // for a space that has no entry.
  auto revisions = revisions_of(*file);
  for (std::size_t i = 0; i < spaces.size(); ++i)
    print_space(spaces[i], i == file->root_file_node_list.root_object_space_index, revisions[spaces[i].id]);
  return 0;
}
