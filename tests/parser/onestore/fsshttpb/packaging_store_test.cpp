// The packaged store: storage index and manifest, the header cell, object spaces assembled from
// revision chains, and the compact-id tables of packaged objects.
#include <gtest/gtest.h>

#include "parser/fsshttpb/packaging.h"
#include "parser/onenote/store_entry.h"
#include "parser/onestore/desktop/file_structure/header.h"
#include "parser/onestore/fsshttpb/object_space.h"
#include "parser/onestore/fsshttpb/packaging_entry.h"
#include "parser/onestore/fsshttpb/packaging_store.h"
#include "parser/support/bytes_builder.h"
#include "parser/support/onestore_writer.h"

namespace tovrin::parser::fsshttpb {
namespace {

using packaged_test::Bytes;
using packaged_test::ByteWriter;
using packaged_test::ex;

constexpr const char* kIds = "11111111-2222-3333-4444-555555555555";
constexpr const char* kRole = "4A3717F8-1C14-49E7-9526-81D942DE1741";
const ExGuid kHeaderRoot = ex("1A5A319C-C26B-41AA-B9C5-9BD8C44E07D4", 1);
const ExGuid kDataRoot = ex("84DEFAB9-AAA3-4A0D-A3A8-520C77AC7073", 2);

ExGuid id(std::uint32_t n) { return ex(kIds, n); }
CellId cell(std::uint32_t n) { return CellId{id(900), id(n)}; }

// Property set bytes: object ids, optional object-space ids, then (id, u32) properties.
Bytes prop_set(const std::vector<std::uint32_t>& object_ids, const std::vector<std::pair<std::uint32_t, Bytes>>& props,
               const std::vector<std::uint32_t>& space_ids = {}) {
  ByteWriter w;
  bool no_spaces = space_ids.empty();
  w.u32(static_cast<std::uint32_t>(object_ids.size()) | (no_spaces ? 0x80000000u : 0));
  for (auto o : object_ids) w.u32(o);
  if (!no_spaces) {
    w.u32(static_cast<std::uint32_t>(space_ids.size()));
    for (auto s : space_ids) w.u32(s);
  }
  w.u16(static_cast<std::uint16_t>(props.size()));
  for (const auto& [prid, data] : props) w.u32(prid);
  for (const auto& [prid, data] : props) w.raw(data);
  return w.out;
}

Bytes u32_bytes(std::uint32_t v) { return ByteWriter{}.u32(v).out; }
Bytes vec_bytes(const Bytes& b) { return ByteWriter{}.u32(static_cast<std::uint32_t>(b.size())).raw(b).out; }

struct TestObject {
  ExGuid object_id;
  std::uint32_t jcid;
  Bytes props;
  std::vector<ExGuid> object_refs;
  std::vector<CellId> cell_refs;
  std::optional<ExGuid> blob;
};

struct Revision {
  ExGuid manifest_id;
  ExGuid rev_id;
  ExGuid base;
  std::vector<std::pair<std::uint32_t, ExGuid>> roots;  // role value -> object
  std::vector<ExGuid> groups;
};

// Builds a packaged file with a header cell, a data root cell and whatever else a test adds.
struct StoreBuilder {
  ByteWriter elements;
  std::vector<std::pair<CellId, ExGuid>> cell_mappings;      // cell -> cell manifest id
  std::vector<std::pair<ExGuid, ExGuid>> revision_mappings;  // revision id -> manifest id
  std::vector<std::pair<ExGuid, CellId>> roots{{kHeaderRoot, cell(1)}, {kDataRoot, cell(2)}};
  Guid schema = guid_constant("1F937CB4-B26F-445F-B9F8-17E20160E461");
  std::optional<Guid> second_manifest_schema;  // a second storage manifest after the first

  void element(const ExGuid& element_id, std::uint64_t type) {
    elements.start16(0x01, true).ex_guid(element_id).null_serial().compact(type);
  }
  void group(const ExGuid& group_id, const std::vector<TestObject>& objects) {
    element(group_id, 5);
    elements.start16(0x1D, true);
    for (const auto& o : objects) {
      elements.start16(0x18).ex_guid(o.object_id).compact(4).compact(4).compact(0).compact(0);
      elements.start16(0x18).ex_guid(o.object_id).compact(1).compact(o.props.size()).compact(0).compact(0);
      if (o.blob) elements.start16(0x05).ex_guid(o.object_id).ex_guid(*o.blob).compact(2).compact(0).compact(0);
    }
    elements.end8(0x1D).start16(0x1E, true);
    for (const auto& o : objects) {
      elements.start16(0x16).compact(0).compact(0).compact(4).u32(o.jcid);
      elements.start16(0x16).compact(o.object_refs.size());
      for (const auto& r : o.object_refs) elements.ex_guid(r);
      elements.compact(o.cell_refs.size());
      for (const auto& c : o.cell_refs) elements.cell_id(c);
      elements.compact(o.props.size()).raw(o.props);
      if (o.blob) elements.start16(0x1C).compact(0).compact(0).ex_guid(*o.blob);
    }
    elements.end8(0x1E).end8(0x01);
  }
  void revision(const Revision& r) {
    element(r.manifest_id, 4);
    elements.start16(0x1A, true).ex_guid(r.rev_id).ex_guid(r.base);
    for (const auto& [role, object] : r.roots) elements.start16(0x0A).ex_guid(ex(kRole, role)).ex_guid(object);
    for (const auto& g : r.groups) elements.start16(0x19).ex_guid(g);
    elements.end8(0x01);
    revision_mappings.emplace_back(r.rev_id, r.manifest_id);
  }
  void cell_manifest(const ExGuid& manifest_id, const ExGuid& current) {
    element(manifest_id, 3);
    elements.start16(0x0B).ex_guid(current).end8(0x01);
  }
  void blob(const ExGuid& blob_id, const Bytes& bytes) {
    element(blob_id, 0x0A);
    elements.start16(0x02).compact(bytes.size()).raw(bytes).end8(0x01);
  }
  // A header cell (cell 1) whose one revision holds the header object.
  void standard_header() {
    group(id(101), {{id(102),
                     0x1,
                     prop_set({}, {{0x1C001D94, vec_bytes(ByteWriter{}.guid(guid_constant(kIds)).u32(7).out)},
                                   {0x1C001D95, vec_bytes(ByteWriter{}.guid(guid_constant(kRole)).out)},
                                   {0x14001D93, u32_bytes(0xCAFE)}}),
                     {},
                     {},
                     std::nullopt}});
    revision({id(103), id(104), {}, {}, {id(101)}});
    cell_manifest(id(105), id(104));
    cell_mappings.emplace_back(cell(1), id(105));
  }

  Bytes build() {
    ByteWriter w;
    w.guid(guid_constant("7B5C52E4-D88C-4DA7-AEB1-5378D02996D3")).guid(guid_constant(kIds)).guid({});
    w.guid(guid_constant(kPackagingFormatGuid)).u32(0).start32(0x7A, true).ex_guid(id(500)).guid({});
    w.start16(0x15, true).u8(0);
    w.start16(0x01, true).ex_guid(id(500)).null_serial().compact(1);
    for (const auto& [c, m] : cell_mappings) w.start16(0x0E).cell_id(c).ex_guid(m).null_serial();
    // Revisions carry serial numbers of their own; cells carry none, so no cell matches one by serial.
    std::uint64_t serial = 1000;
    for (const auto& [r, m] : revision_mappings)
      w.start16(0x0D).ex_guid(r).ex_guid(m).serial(guid_constant(kIds), serial++);
    w.end8(0x01);
    w.start16(0x01, true).ex_guid(id(501)).null_serial().compact(2).start16(0x0C).guid(schema);
    for (const auto& [root, c] : roots) w.start16(0x07).ex_guid(root).cell_id(c);
    w.end8(0x01);
    if (second_manifest_schema) {
      w.start16(0x01, true).ex_guid(id(502)).null_serial().compact(2).start16(0x0C).guid(*second_manifest_schema);
      for (const auto& [root, c] : roots) w.start16(0x07).ex_guid(root).cell_id(c);
      w.end8(0x01);
    }
    w.raw(elements.out).end8(0x15).end16(0x7A);
    return w.out;
  }
};

ErrorOr<PackagingStore> open(StoreBuilder& builder) {
  Reader reader = reader_from_bytes(builder.build());
  Packaging packaging = TOVRIN_TRY(parse_packaging(reader));
  return parse_packaging_store(std::move(packaging));
}

// Data root (cell 2): revision 20 (base 10) over revision 10. Both declare DefaultContent;
// object 31 exists in both with different kinds.
void two_revision_data_root(StoreBuilder& b) {
  b.group(id(11), {{id(30), 0x60007, prop_set({}, {}), {}, {}, std::nullopt},
                   {id(31), 0x1111, prop_set({}, {}), {}, {}, std::nullopt}});
  b.group(id(21), {{id(31), 0x2222, prop_set({}, {}), {}, {}, std::nullopt},
                   {id(32), 0x60008, prop_set({}, {}), {}, {}, std::nullopt}});
  b.revision({id(12), id(10), {}, {{1, id(30)}, {2, id(30)}}, {id(11)}});
  b.revision({id(22), id(20), id(10), {{1, id(32)}}, {id(21)}});
  b.cell_manifest(id(40), id(20));
  b.cell_mappings.emplace_back(cell(2), id(40));
}

TEST(PackagingStoreTest, RevisionChainRootsAndObjects) {
  StoreBuilder b;
  b.standard_header();
  two_revision_data_root(b);
  auto store = open(b);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_TRUE(store->is_section());
  EXPECT_EQ(store->store_type().value(), StoreType::Section);
  EXPECT_EQ(store->header.file_identity, guid_constant(kIds));
  EXPECT_EQ(store->header.ancestor_identity, guid_constant(kRole));
  EXPECT_EQ(store->header.file_name_crc, 0xCAFEu);
  EXPECT_FALSE(store->header.last_code_version_that_wrote_to_it.has_value());

  const ObjectSpaceAccess& root = store->data_root();
  EXPECT_EQ(root.content_root(), id(30));  // the older revision's declaration stands
  EXPECT_EQ(root.metadata_root(), id(30));
  const Object* shared = root.get_object(id(31));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->jc_id.value, 0x2222u);  // the newer revision's object stands
  EXPECT_EQ(shared->context_id, id(900));
  EXPECT_NE(root.get_object(id(32)), nullptr);
  EXPECT_EQ(root.get_object(id(99)), nullptr);
  // The data root and the header cell are no entries of the other object spaces.
  EXPECT_EQ(store->object_space(cell(2)), nullptr);
  EXPECT_EQ(store->object_space(cell(1)), nullptr);
}

TEST(PackagingStoreTest, OtherSchemaIsTableOfContents) {
  StoreBuilder b;
  b.schema = guid_constant("E4DBFD38-E5C7-408B-A8A1-0E7B421E1F5F");
  b.standard_header();
  two_revision_data_root(b);
  auto store = open(b);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_EQ(store->store_type().value(), StoreType::TableOfContents);
}

// Of two storage manifests the first in the file is taken, the same on every run.
TEST(PackagingStoreTest, FirstStorageManifestInFileOrder) {
  for (int run = 0; run < 3; ++run) {
    StoreBuilder b;
    b.second_manifest_schema = guid_constant("E4DBFD38-E5C7-408B-A8A1-0E7B421E1F5F");
    b.standard_header();
    two_revision_data_root(b);
    auto store = open(b);
    ASSERT_FALSE(store.is_error()) << store.error().message();
    EXPECT_TRUE(store->is_section());
  }
}

// Cell 3 shares the data root's context and its base revision 10, already assembled for the
// data root. Its own newer revision's object must survive the merge of that cached revision.
TEST(PackagingStoreTest, CachedRevisionNeverReplacesNewerObjects) {
  StoreBuilder b;
  b.standard_header();
  two_revision_data_root(b);
  b.group(id(51), {{id(31), 0x3333, prop_set({}, {}), {}, {}, std::nullopt}});
  b.revision({id(52), id(50), id(10), {}, {id(51)}});
  b.cell_manifest(id(41), id(50));
  b.cell_mappings.emplace_back(cell(3), id(41));
  auto store = open(b);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  const ObjectSpaceAccess* space = store->object_space(cell(3));
  ASSERT_NE(space, nullptr);
  ASSERT_NE(space->get_object(id(31)), nullptr);
  EXPECT_EQ(space->get_object(id(31))->jc_id.value, 0x3333u);
  EXPECT_NE(space->get_object(id(30)), nullptr);  // the base revision's other objects still arrive
  EXPECT_EQ(space->content_root(), id(30));
  EXPECT_EQ(store->data_root().get_object(id(31))->jc_id.value, 0x2222u);
}

TEST(PackagingStoreTest, RevisionCycleEndsWithError) {
  StoreBuilder b;
  b.standard_header();
  b.group(id(11), {{id(30), 0x60007, prop_set({}, {}), {}, {}, std::nullopt}});
  b.revision({id(12), id(10), id(20), {{1, id(30)}}, {id(11)}});
  b.revision({id(22), id(20), id(10), {}, {}});
  b.cell_manifest(id(40), id(20));
  b.cell_mappings.emplace_back(cell(2), id(40));
  auto store = open(b);
  ASSERT_TRUE(store.is_error());
  EXPECT_EQ(store.error().kind, ErrorKind::MalformedOneStoreData);
}

// Many cells naming one revision chain: each would hold its own copy of the chain's objects and
// walk the whole chain again, so a small file could ask for memory or time in proportion to
// cells times objects (or revisions). The store refuses once it has assembled many times what
// the file holds; a few sharing cells still open.
TEST(PackagingStoreTest, CellsSharingRevisionsAreBounded) {
  struct Case {
    std::uint32_t cells;
    std::uint32_t later_revisions;  // revisions over the one with the objects
    bool later_repeat_group;        // whether they name its group again, or none
    std::uint32_t objects;
    std::size_t property_bytes;
    bool opens;
  };
  const Case cases[] = {
      {4, 0, false, 1, 64 * 1024, true}, {48, 0, false, 1, 64 * 1024, false}, {4, 64, false, 1, 4, true},
      {400, 64, false, 1, 4, false},     {0, 16, true, 100, 4, true},         {0, 800, true, 100, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cells << " cells, " << c.later_revisions << " later revisions");
    StoreBuilder b;
    b.standard_header();
    std::vector<TestObject> objects;
    for (std::uint32_t o = 0; o < c.objects; ++o)
      objects.push_back({id(30 + o * 10000),
                         0x60007,
                         prop_set({}, {{0x1C001D94, vec_bytes(Bytes(c.property_bytes, 0x41))}}),
                         {},
                         {},
                         std::nullopt});
    b.group(id(11), objects);
    b.revision({id(12), id(10), {}, {{1, id(30)}}, {id(11)}});
    ExGuid newest = id(10);
    for (std::uint32_t r = 0; r < c.later_revisions; ++r) {
      ExGuid rev = id(20000 + r);
      b.revision(
          {id(40000 + r), rev, newest, {}, c.later_repeat_group ? std::vector<ExGuid>{id(11)} : std::vector<ExGuid>{}});
      newest = rev;
    }
    b.cell_manifest(id(40), newest);
    b.cell_mappings.emplace_back(cell(2), id(40));
    for (std::uint32_t n = 0; n < c.cells; ++n) b.cell_mappings.emplace_back(cell(1000 + n), id(40));
    auto store = open(b);
    if (c.opens) {
      ASSERT_FALSE(store.is_error()) << store.error().message();
      EXPECT_NE(store->data_root().get_object(id(30)), nullptr);
      if (c.cells > 3) {
        EXPECT_NE(store->object_space(cell(1003))->get_object(id(30)), nullptr);
      }
      continue;
    }
    ASSERT_TRUE(store.is_error()) << store->object_spaces.size() << " object spaces assembled";
    EXPECT_EQ(store.error().message(),
              "Malformed OneStore data: object spaces assemble more objects than the file holds");
  }
}

TEST(PackagingStoreTest, CellsBesideTheDataRoot) {
  StoreBuilder b;
  b.standard_header();
  two_revision_data_root(b);
  // Cell 3 names the null revision and nothing resolves: an empty space, not an error.
  b.cell_manifest(id(60), ExGuid{});
  b.cell_mappings.emplace_back(cell(3), id(60));
  // Cell 4 has a null mapping id: not an object space at all.
  b.cell_mappings.emplace_back(cell(4), ExGuid{});
  auto store = open(b);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  const ObjectSpaceAccess* empty = store->object_space(cell(3));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->content_root().has_value());
  EXPECT_EQ(store->object_space(cell(4)), nullptr);
  EXPECT_EQ(store->object_spaces.size(), 1u);
}

TEST(PackagingStoreTest, StructuralFaults) {
  struct Case {
    const char* what;
    std::function<void(StoreBuilder&)> setup;
    std::string message;
  };
  const Case cases[] = {
      {"no data root root",
       [](StoreBuilder& b) {
         b.standard_header();
         b.roots.pop_back();
       },
       "Malformed OneStore data: no header cell root"},
      {"no header cell root",
       [](StoreBuilder& b) {
         two_revision_data_root(b);
         b.roots.erase(b.roots.begin());
       },
       "Malformed OneStore data: no header cell root"},
      {"cell without a revision",
       [](StoreBuilder& b) {
         b.standard_header();
         b.cell_mappings.emplace_back(cell(2), id(77));
       },
       "Malformed OneStore data: no revision manifest id found"},
      {"missing blob",
       [](StoreBuilder& b) {
         b.standard_header();
         b.group(id(11), {{id(30), 0x60035, prop_set({}, {}), {}, {}, id(88)}});
         b.revision({id(12), id(10), {}, {{1, id(30)}}, {id(11)}});
         b.cell_manifest(id(40), id(10));
         b.cell_mappings.emplace_back(cell(2), id(40));
       },
       "Malformed OneStore data: blob not found"},
      {"root value 5",
       [](StoreBuilder& b) {
         b.standard_header();
         b.revision({id(12), id(10), {}, {{5, id(30)}}, {}});
         b.cell_manifest(id(40), id(10));
         b.cell_mappings.emplace_back(cell(2), id(40));
       },
       "Malformed OneStore data: invalid root declare id exguid value 5"},
      {"more references than compact ids",
       [](StoreBuilder& b) {
         b.standard_header();
         b.group(id(11), {{id(30), 0x60007, prop_set({}, {}), {id(31)}, {}, std::nullopt}});
         b.revision({id(12), id(10), {}, {{1, id(30)}}, {id(11)}});
         b.cell_manifest(id(40), id(10));
         b.cell_mappings.emplace_back(cell(2), id(40));
       },
       "Malformed OneStore data: object ref array sizes do not match"},
  };
  for (const Case& c : cases) {
    StoreBuilder b;
    c.setup(b);
    auto store = open(b);
    ASSERT_TRUE(store.is_error()) << c.what;
    EXPECT_EQ(store.error().message(), c.message) << c.what;
  }
}

TEST(PackagingStoreTest, FileDataAndReferencesResolve) {
  StoreBuilder b;
  b.standard_header();
  b.blob(id(88), {'P', 'N', 'G'});
  // Object 30 references objects 31 and 32 and the object space cell(5); its compact id 0x100
  // stands at positions 0 and 1, so the position picks the identifier.
  b.group(id(11), {{id(30), 0x60035, prop_set({0x100, 0x100}, {}, {0x200}), {id(31), id(32)}, {cell(5)}, id(88)}});
  b.revision({id(12), id(10), {}, {{1, id(30)}}, {id(11)}});
  b.cell_manifest(id(40), id(10));
  b.cell_mappings.emplace_back(cell(2), id(40));
  auto store = open(b);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  const Object* object = store->data_root().get_object(id(30));
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->file_data.has_value());
  auto bytes = object->file_data->open_reader()->read_to_end();
  ASSERT_FALSE(bytes.is_error());
  EXPECT_EQ(*bytes, (Bytes{'P', 'N', 'G'}));
  CompactId repeated = CompactId::from_u32(0x100);
  EXPECT_EQ(object->mapping->get_object_id(0, repeated), id(31));
  EXPECT_EQ(object->mapping->get_object_id(1, repeated), id(32));
  EXPECT_FALSE(object->mapping->get_object_id(2, repeated).has_value());
  EXPECT_EQ(object->mapping->get_object_space_id(7, CompactId::from_u32(0x200)), cell(5));
  EXPECT_FALSE(object->mapping->get_object_id(0, CompactId::from_u32(0x300)).has_value());
}

// A desktop file (header, one empty file node list, transaction log) followed by `tail`.
Bytes desktop_file_then(const Bytes& tail, std::uint64_t* log_end = nullptr) {
  test::FileWriter writer;
  Bytes file = writer.finish(writer.list({}));
  if (log_end != nullptr) *log_end = file.size();
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

TEST(EmbeddedPackagingTest, ProbeLooksBehindTheTransactionLog) {
  ByteWriter four;
  four.guid({}).guid({}).guid({}).guid(guid_constant(kPackagingFormatGuid));
  std::uint64_t log_end = 0;
  auto found = find_embedded_packaging(make_memory_source(desktop_file_then(four.out, &log_end)));
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.offset, log_end);

  Bytes short_tail(four.out.begin(), four.out.end() - 1);
  EXPECT_FALSE(find_embedded_packaging(make_memory_source(desktop_file_then(short_tail))).found);
  ByteWriter other;
  other.guid({}).guid({}).guid({}).guid(guid_constant(kIds));
  EXPECT_FALSE(find_embedded_packaging(make_memory_source(desktop_file_then(other.out))).found);
  EXPECT_FALSE(find_embedded_packaging(make_memory_source(four.out)).found);  // no desktop header at all
}

// The store entry reads the packaging found behind a desktop header, not the desktop store.
TEST(EmbeddedPackagingTest, StoreEntryChoosesTheEmbeddedPackaging) {
  StoreBuilder b;
  b.standard_header();
  two_revision_data_root(b);
  auto parsed = parse_store(make_memory_source(desktop_file_then(b.build())));
  ASSERT_FALSE(parsed.is_error()) << parsed.error().message();
  EXPECT_EQ(parsed->form, ParsedStore::Form::Packaged);
  EXPECT_EQ(parsed->one_store().data_root().content_root(), id(30));
}

}  // namespace
}  // namespace tovrin::parser::fsshttpb
