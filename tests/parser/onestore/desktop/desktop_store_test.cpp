// Whole desktop files built in the test: object spaces, revisions, tables, roots and objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "parser/log.h"
#include "parser/onenote/store_entry.h"
#include "parser/onestore/desktop/one_store_file.h"
#include "parser/support/store_builder.h"

namespace tovrin::parser::test {
namespace {

// Builds whole desktop store files in memory with FileWriter, runs them through parse_store and
// checks the default object space that comes out. Files are put together from the inside out,
// because a chunk needs an offset before a node can refer to it: nodes form revisions, revisions
// form lists, lists form object spaces, and the root list names the spaces and the default one.
// The first tests check roots, objects, tables and file data of files that parse. The
// parameterised suite at the end pairs broken files with the error kind and message they must end
// in.
ErrorOr<ParsedStore> parse(const Bytes& bytes) { return parse_store(source_of(bytes)); }

// Looks only in the default object space. The id {guid, n} is what a compact id becomes once its
// index has gone through a global id table. The result is null when no such object exists;
// otherwise it points into the store, so the store must outlive it.
const Object* object_at(const ParsedStore& store, const char* guid, std::uint32_t n) {
  return store.one_store().data_root().get_object(ExGuid{guid_constant(guid), n});
}

Bytes u32_value(std::uint32_t v) { return ByteWriter{}.u32(v).bytes; }
constexpr std::uint32_t kColor = 0x14001CBE;  // SectionColor, a u32 property
constexpr std::uint32_t kPageNode = 0x0006000B;

TEST(DesktopStore, MinimalSectionGivesRootsObjectsAndKind) {
  FileWriter w;
  // Table index 0 stands for kObjectGuid, so the pair (5, 0) becomes {kObjectGuid, 5} both in the
  // declaration and in the root. The last argument of root2 is the role: 1 sets the content root
  // and 2 the metadata root, which is why the metadata root stays empty here.
  Bytes file = simple_section(w, {table_start(), table_entry(0, kObjectGuid), table_end(),
                                  declare(w, kPageNode, 5, 0, {{kColor, u32_value(7)}}), root2(5, 0, 1)});
  auto store = parse(file);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_EQ(store->form, ParsedStore::Form::Desktop);
  EXPECT_TRUE(store_is_section(store.value()).value());
  const auto& root = store->one_store().data_root();
  ASSERT_TRUE(root.content_root());
  EXPECT_EQ(*root.content_root(), (ExGuid{guid_constant(kObjectGuid), 5}));
  EXPECT_FALSE(root.metadata_root());
  const Object* page = object_at(store.value(), kObjectGuid, 5);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->jc_id.value, kPageNode);
  // An object's context is the id of the object space that holds it, not the id of the revision
  // that declared it.
  EXPECT_EQ(page->context_id, (ExGuid{guid_constant(kSpaceGuid), 1}));
  ASSERT_EQ(page->props.properties.values.size(), 1u);
  // Properties are keyed by the low 26 bits of the property id, so 0x14001CBE is stored as 0x1CBE.
  // The bits above, here 5, describe the kind of value and are not part of the key.
  EXPECT_EQ(page->props.properties.values[0].first, kColor & 0x3FFFFFF);
  EXPECT_EQ(page->props.properties.values[0].second.number, 7u);
  // A space is found by the first id of the cell id. The second one, {kOtherGuid, 9}, matches
  // nothing in this file and does not prevent the hit; a foreign first id gives null.
  EXPECT_EQ(store->one_store().object_space(CellId{{guid_constant(kSpaceGuid), 1}, {guid_constant(kOtherGuid), 9}}),
            &root);
  EXPECT_EQ(store->one_store().object_space(CellId{{guid_constant(kOtherGuid), 1}, {}}), nullptr);
}

// Real sections place a dependency-overrides node right after a table that declares no objects.
TEST(DesktopStore, DependencyOverridesAfterATableWithoutDeclarationsAreSkipped) {
  FileWriter w;
  // An offset of all ones with size 0 is the nil reference, which means that the override data
  // follows in the node itself. The three zero words are that data, with no overrides in it.
  Node overrides = single(0x084, Chunk{~std::uint64_t{0}, 0}, ByteWriter{}.u32(0).u32(0).u32(0).bytes);
  Bytes file = simple_section(w, {table_start(), table_entry(0, kObjectGuid), table_end(), overrides, root2(5, 0, 1)});
  auto store = parse(file);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  ASSERT_TRUE(store->one_store().data_root().content_root());
  // A root is just an id and is not checked against the objects: nothing declares object 5 in this
  // file, yet the root is reported.
  EXPECT_EQ(*store->one_store().data_root().content_root(), (ExGuid{guid_constant(kObjectGuid), 5}));
}

TEST(DesktopStore, TableOfContentsIsNotASection) {
  FileWriter w;
  Chunk revisions = revision_list(
      w, {{table_start(), table_entry(0, kObjectGuid), table_end(), declare(w, 0x20001, 1, 0), root2(1, 0, 1)}});
  // A table of contents goes through the same parse as a section and succeeds, so a caller that
  // needs a section has to ask store_is_section.
  Bytes file = section_with(w, {object_space(w, kSpaceGuid, {revisions})}, kSpaceGuid, kToc);
  auto store = parse(file);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_FALSE(store_is_section(store.value()).value());
}

TEST(DesktopStore, TheNewestRevisionGivesRootsAndLaterObjectsWin) {
  FileWriter w;
  // Both revisions declare {kObjectGuid, 1}, with color 1 and then color 2, so the value read back
  // tells which declaration was kept. The second revision sets only role 1. It uses root3, which
  // carries a full GUID and needs no table entry; kOtherGuid is in neither table.
  Chunk revisions =
      revision_list(w, {{table_start(), table_entry(0, kObjectGuid), table_end(),
                         declare(w, kPageNode, 1, 0, {{kColor, u32_value(1)}}), root2(1, 0, 1), root2(1, 0, 2)},
                        {table_start(), table_entry(0, kObjectGuid), table_end(),
                         declare(w, kPageNode, 1, 0, {{kColor, u32_value(2)}}), root3(kOtherGuid, 1, 1)}});
  auto store = parse(section_with(w, {object_space(w, kSpaceGuid, {revisions})}));
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_EQ(object_at(store.value(), kObjectGuid, 1)->props.properties.values[0].second.number, 2u);
  EXPECT_EQ(*store->one_store().data_root().content_root(), (ExGuid{guid_constant(kOtherGuid), 1}));
  // A role the newest revision does not declare comes from the revision it builds on.
  EXPECT_EQ(*store->one_store().data_root().metadata_root(), (ExGuid{guid_constant(kObjectGuid), 1}));
}

// A role-and-context declaration makes an earlier revision the newest of the default context again.
TEST(DesktopStore, ADeclarationNamesTheNewestRevisionAgain) {
  FileWriter w;
  // Each revision declares the same compact id (1, 0) but maps index 0 to a different GUID, so the
  // GUID of the content root shows which revision was taken as the newest.
  auto revision = [&](std::uint32_t rid, const char* root) {
    return std::vector<Node>{revision_start(rid, 0),      table_start(),  table_entry(0, root), table_end(),
                             declare(w, kPageNode, 1, 0), root2(1, 0, 1), revision_end()};
  };
  // The node names revision 1, then role 1, then a context of 20 zero bytes, the size of a GUID
  // and its number. The zero context is the default one.
  Node again = plain(0x5D, ByteWriter{}.ex_guid(kRevisionGuid, 1).u32(1).zeros(20).bytes);
  // The declaration stands outside any start and end pair, after both revisions. Without it
  // revision 2 would be the newest and the root would be {kOtherGuid, 1}.
  Chunk list = revision_list_of(w, {revision(1, kObjectGuid), revision(2, kOtherGuid), {again}});
  auto store = parse(section_with(w, {object_space(w, kSpaceGuid, {list})}));
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_EQ(*store->one_store().data_root().content_root(), (ExGuid{guid_constant(kObjectGuid), 1}));
}

TEST(DesktopStore, RepeatedRootInOneRevisionKeepsTheFirstWithAWarning) {
  FileWriter w;
  std::vector<std::string> warnings;
  // The sink captures a local vector by reference, so it must not stay installed after this test
  // returns. The previous sink is kept to be put back.
  auto previous = set_log_sink([&](LogLevel, const std::string& m) { warnings.push_back(m); });
  auto store = parse(simple_section(w, {table_start(), table_entry(0, kObjectGuid), table_end(),
                                        declare(w, kPageNode, 1, 0), root2(1, 0, 1), root3(kOtherGuid, 1, 1)}));
  // Restored before the first ASSERT, because a failing ASSERT returns from the test at once and
  // would leave the sink pointing at a destroyed vector.
  set_log_sink(previous);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  // Within one revision the first root for a role wins, the opposite of the rule between
  // revisions, where the newer one wins. The duplicate costs a warning, not the parse.
  EXPECT_EQ(*store->one_store().data_root().content_root(), (ExGuid{guid_constant(kObjectGuid), 1}));
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "An item with role DefaultContent is already present"),
            warnings.end());
}

// Page spaces keep the page's version history as revisions of another context beside the page as
// it is now; wherever they stand in the list, roots and objects come from the default context.
TEST(DesktopStore, RevisionsOfOtherContextsGiveNeitherRootsNorObjects) {
  constexpr std::uint32_t kVersionHistoryMetadata = 0x20046;
  // The page as it is now: object 1 with color 1 as content root and object 2 as metadata root, in
  // the default context.
  auto current = [](FileWriter& w, std::uint32_t rid, std::uint32_t dependent) {
    return std::vector<Node>{revision_start(rid, dependent),
                             table_start(),
                             table_entry(0, kObjectGuid),
                             table_end(),
                             declare(w, kPageNode, 1, 0, {{kColor, u32_value(1)}}),
                             declare(w, 0x20030, 2, 0),
                             root2(1, 0, 1),
                             root2(2, 0, 2),
                             revision_end()};
  };
  // Reuses the id of object 1 with color 9 and makes object 3 the metadata root. If this context
  // leaked into the result, the checks would see 9 in place of 1, or root 3 in place of 2.
  auto history = [](FileWriter& w, std::uint32_t rid, std::uint32_t dependent) {
    return std::vector<Node>{revision_start_in(rid, dependent, kVersionHistoryContext, 1),
                             table_start(),
                             table_entry(0, kObjectGuid),
                             table_end(),
                             declare(w, kPageNode, 1, 0, {{kColor, u32_value(9)}}),
                             declare(w, kVersionHistoryMetadata, 3, 0),
                             root2(1, 0, 1),
                             root2(3, 0, 2),
                             revision_end()};
  };
  // The builders take the writer as an argument, so each case lays its chunks out in a fresh file.
  struct Case {
    const char* name;
    std::function<std::vector<std::vector<Node>>(FileWriter&)> revisions;
  } cases[] = {
      {"history after",
       [&](FileWriter& w) {
         // The history revision comes last and also depends on the current one, so taking simply
         // the last revision of the list would give the wrong roots.
         return std::vector{current(w, 1, 0), history(w, 2, 1)};
       }},
      {"history before",
       [&](FileWriter& w) {
         // Here the current revision depends on nothing, and the history declared object 1 first.
         // Merging all objects and keeping the first would give color 9.
         return std::vector{history(w, 1, 0), current(w, 2, 0)};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileWriter w;
    auto store = parse(section_with(w, {object_space(w, kSpaceGuid, {revision_list_of(w, c.revisions(w))})}));
    ASSERT_FALSE(store.is_error()) << store.error().message();
    const auto& root = store->one_store().data_root();
    EXPECT_EQ(*root.metadata_root(), (ExGuid{guid_constant(kObjectGuid), 2}));
    EXPECT_EQ(*root.content_root(), (ExGuid{guid_constant(kObjectGuid), 1}));
    EXPECT_EQ(object_at(store.value(), kObjectGuid, 1)->props.properties.values[0].second.number, 1u);
  }
}

TEST(DesktopStore, OnlyTheLastRevisionManifestListIsRead) {
  FileWriter w;
  // The two lists use different GUIDs for object 1, so it shows which list an object came from.
  // Unlike revisions within one list, which build on each other, an earlier list adds nothing to
  // the result.
  Chunk first = revision_list(
      w, {{table_start(), table_entry(0, kOtherGuid), table_end(), declare(w, kPageNode, 1, 0), root2(1, 0, 1)}});
  Chunk second = revision_list(
      w, {{table_start(), table_entry(0, kObjectGuid), table_end(), declare(w, kPageNode, 1, 0), root2(1, 0, 1)}});
  auto store = parse(section_with(w, {object_space(w, kSpaceGuid, {first, second})}));
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_NE(object_at(store.value(), kObjectGuid, 1), nullptr);
  EXPECT_EQ(object_at(store.value(), kOtherGuid, 1), nullptr);
}

TEST(DesktopStore, DefaultObjectSpaceIsTheRootIdsOne) {
  FileWriter w;
  auto space = [&](const char* guid) {
    return object_space(w, guid,
                        {revision_list(w, {{table_start(), table_entry(0, guid), table_end(),
                                            declare(w, kPageNode, 1, 0), root2(1, 0, 1)}})});
  };
  // The default space is put in the middle on purpose of the check: index 1 of 3 can come neither
  // from taking the first space nor from taking the last.
  Bytes file = section_with(w, {space(kOtherGuid), space(kSpaceGuid), space(kRevisionGuid)}, kSpaceGuid);
  auto store = parse(file);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_EQ(store->desktop()->root_file_node_list.root_object_space_index, 1u);
  EXPECT_EQ(store->desktop()->root_file_node_list.object_spaces.size(), 3u);
}

// Object revisions and global id tables built on the previous revision's table are how tables of
// contents record their changes; both must resolve.
TEST(DesktopStore, ObjectRevisionsAndDependentTablesResolve) {
  FileWriter w;
  // The first table maps 0 to kObjectGuid and 1 to kOtherGuid, so (10, 1) declares {kOtherGuid,
  // 10}. In the second, table_remap(1, 3) moves old index 1 to 3 and table_copy(0, 1, 0) copies
  // one entry from old index 0 to new index 0. So (10, 3) names the same object again, and (4, 0)
  // is {kObjectGuid, 4}.
  Chunk revisions =
      revision_list(w, {{table_start(), table_entry(0, kObjectGuid), table_entry(1, kOtherGuid), table_end(),
                         declare(w, kPageNode, 10, 1, {{kColor, u32_value(1)}}), root2(10, 1, 1)},
                        // index 1 comes from the previous table under index 3; index 0 by a copied range
                        {table_start(), table_remap(1, 3), table_copy(0, 1, 0), table_end(),
                         revise(w, 10, 3, {{kColor, u32_value(2)}}), declare(w, kPageNode, 4, 0)}});
  auto store = parse(section_with(w, {object_space(w, kSpaceGuid, {revisions})}));
  ASSERT_FALSE(store.is_error()) << store.error().message();
  const Object* revised = object_at(store.value(), kOtherGuid, 10);
  ASSERT_NE(revised, nullptr);
  // The revision node brings only properties, so the object type has to be carried over from the
  // declaration.
  EXPECT_EQ(revised->jc_id.value, kPageNode);
  EXPECT_EQ(revised->props.properties.values[0].second.number, 2u);
  EXPECT_NE(object_at(store.value(), kObjectGuid, 4), nullptr);
}

TEST(DesktopStore, ObjectsShareTheTableTheyWereDeclaredUnder) {
  FileWriter w;
  // The second table starts in the middle of the revision and gives index 0 a new meaning. Objects
  // 1 and 2 must keep the table that was in force when they were declared, or their ids and later
  // lookups would move to kOtherGuid.
  Bytes file = simple_section(w, {table_start(), table_entry(0, kObjectGuid), table_end(), declare(w, kPageNode, 1, 0),
                                  declare(w, kPageNode, 2, 0), table_start(), table_entry(0, kOtherGuid), table_end(),
                                  declare(w, kPageNode, 3, 0), root2(3, 0, 1)});
  auto store = parse(file);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  const Object* a = object_at(store.value(), kObjectGuid, 1);
  const Object* b = object_at(store.value(), kObjectGuid, 2);
  const Object* c = object_at(store.value(), kOtherGuid, 3);
  ASSERT_TRUE(a && b && c);
  // This compares the identity of the tables, not their contents: objects declared under one table
  // point to one mapping, so a long run of objects does not carry a copy each.
  EXPECT_EQ(a->mapping, b->mapping);
  EXPECT_NE(a->mapping, c->mapping);
  // The table only translates the index, so a number that no object uses, such as 9, still
  // resolves. Index 4 has no entry and gives an empty result.
  EXPECT_EQ(c->mapping->get_object_id(0, CompactId{9, 0}), (ExGuid{guid_constant(kOtherGuid), 9}));
  EXPECT_FALSE(c->mapping->get_object_id(0, CompactId{9, 4}));
  // The root resolves through the latest table.
  EXPECT_EQ(*store->one_store().data_root().content_root(), (ExGuid{guid_constant(kOtherGuid), 3}));
}

TEST(DesktopStore, FileDataIsSharedFromTheFileBytes) {
  FileWriter w;
  const char* file_guid = "{EEEEEEEE-0000-0000-0000-000000000005}";
  ByteWriter blob;
  // The header is 16 + 8 + 4 + 8 = 36 bytes: GUID, length and two unused fields. With 5 bytes of
  // data that makes 41, and 7 zeros pad it to 48, so the footer GUID starts on a multiple of 8.
  blob.guid("{BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}").u64(5).u32(0).u64(0).raw({'h', 'e', 'l', 'l', 'o'}).zeros(7);
  blob.guid("{71FBA722-0F79-4A0B-BB13-899256426B24}");
  Chunk object = w.add(blob.bytes);
  Chunk store_list = w.list({single(0x94, object, ByteWriter{}.guid(file_guid).bytes)});
  ByteWriter decl;
  // The compact id holds the number in its low 8 bits and the table index above them, so this is
  // object 7 under index 0. The reference text is a marker followed by the GUID that the 0x94 node
  // gave to the stored data.
  decl.u32(7 | (0 << 8)).u32(0x00080039).u8(1).utf16(u"<ifndf>{EEEEEEEE-0000-0000-0000-000000000005}").utf16(u".png");
  ByteWriter invalid;
  // The marker <invfdo> stands for data that is known to be invalid. Object 8 still gets a
  // file_data, of length 0, so a reader can tell it from an object without file data.
  invalid.u32(8 | (0 << 8)).u32(0x00080039).u8(1).utf16(u"<invfdo>").utf16(u".jpg");
  Chunk revisions = revision_list(w, {{table_start(), table_entry(0, kObjectGuid), table_end(), plain(0x72, decl.bytes),
                                       plain(0x72, invalid.bytes), root2(7, 0, 1)}});
  // The root list is written by hand because it needs the file data list beside the object space
  // and the root id.
  std::vector<Node> root_nodes{list_ref(0x90, store_list), object_space(w, kSpaceGuid, {revisions}),
                               plain(0x04, ex_guid(kSpaceGuid, 1))};
  // The source is kept in a variable so that the blob's source can be compared with it below.
  SourcePtr source = source_of(w.finish(w.list(root_nodes)));
  auto store = parse_store(source);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  const Object* picture = object_at(store.value(), kObjectGuid, 7);
  ASSERT_TRUE(picture && picture->file_data);
  EXPECT_TRUE(picture->props.properties.values.empty());
  auto bytes = picture->file_data->open_reader()->read_to_end();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
  EXPECT_EQ(picture->file_data->source, source);  // a range of the file, not a copy
  const Object* empty = object_at(store.value(), kObjectGuid, 8);
  ASSERT_TRUE(empty && empty->file_data);
  EXPECT_EQ(empty->file_data->length, 0u);
}

TEST(DesktopStore, ObjectGroupsDeclareObjectsUnderTheirOwnTable) {
  FileWriter w;
  // The group is a list of its own, with start node 0xB4, end node 0xB8 and its own table. Object
  // 2 gets its GUID from that inner table.
  Chunk group = w.list({plain(0xB4, ex_guid(kOtherGuid, 1)), table_start(), table_entry(0, kOtherGuid), table_end(),
                        declare(w, kPageNode, 2, 0), plain(0xB8)});
  // The revision declares a table of its own after the group, and the root resolves through it.
  // Role 2 makes this the metadata root.
  Bytes file = simple_section(w, {list_ref(0xB0, group, ex_guid(kOtherGuid, 1)), table_start(),
                                  table_entry(0, kOtherGuid), table_end(), root2(2, 0, 2)});
  auto store = parse(file);
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_NE(object_at(store.value(), kOtherGuid, 2), nullptr);
  EXPECT_EQ(*store->one_store().data_root().metadata_root(), (ExGuid{guid_constant(kOtherGuid), 2}));
}

// One small node can carry a whole table over; many of them must not multiply memory.
TEST(DesktopStore, CarriedOverTableEntriesAreBounded) {
  FileWriter w;
  std::vector<Node> first{table_start()};
  for (std::uint32_t i = 0; i < 1000; ++i) {
    char guid[40];
    // The text is 38 characters and a terminating zero, which fits the 40 bytes. Using i + 1 keeps
    // the GUIDs distinct and the first one from being all zeros.
    std::snprintf(guid, sizeof guid, "{%08X-0000-0000-0000-000000000000}", i + 1);
    first.push_back(table_entry(i, guid));
  }
  first.push_back(table_end());
  first.push_back(declare(w, kPageNode, 1, 0));
  first.push_back(root2(1, 0, 1));
  std::vector<std::vector<Node>> revisions{first};
  // Each table copies the 1000 entries of the one before it, so 200 short revisions ask for
  // 200,000 entries.
  for (int r = 0; r < 200; ++r) revisions.push_back({table_start(), table_copy(0, 1000, 0), table_end()});
  Bytes file = section_with(w, {object_space(w, kSpaceGuid, {revision_list(w, revisions)})});
  auto store = parse(file);
  ASSERT_TRUE(store.is_error());
  EXPECT_TRUE(store.error().message().starts_with(
      "Malformed OneStore data: Global ID tables carry over more entries than the file's size allows"))
      << store.error().message();
}

// One broken file and the error it must end in. Only the start of the message is compared, since
// some messages end in the source location where the error was raised.
struct StoreFailure {
  const char* name;
  std::function<Bytes(FileWriter&)> build;
  ErrorKind kind;
  std::string message_start;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StoreFailure. Without it a failing case would be printed as raw bytes.
void PrintTo(const StoreFailure& failure, std::ostream* out) { *out << failure.name; }

class DesktopStoreFailure : public ::testing::TestWithParam<StoreFailure> {};

TEST_P(DesktopStoreFailure, EndsInItsError) {
  FileWriter w;
  auto store = parse(GetParam().build(w));
  ASSERT_TRUE(store.is_error());
  EXPECT_EQ(store.error().kind, GetParam().kind) << store.error().message();
  EXPECT_TRUE(store.error().message().starts_with(GetParam().message_start)) << store.error().message();
}

// Gives a revision that is valid up to its tail: index 0 resolves and object 1 exists. A case then
// adds just the nodes that should fail, so no earlier error can hide the expected one.
std::vector<Node> page_revision(FileWriter& w, std::vector<Node> tail) {
  std::vector<Node> nodes{table_start(), table_entry(0, kObjectGuid), table_end(), declare(w, kPageNode, 1, 0)};
  nodes.insert(nodes.end(), tail.begin(), tail.end());
  return nodes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopStoreFailure,
    ::testing::Values(
        StoreFailure{
            "NoRootId",
            [](FileWriter& w) {
              // The root list is finished directly, since section_with would add the root id node
              // that this case leaves out.
              return w.finish(
                  w.list({object_space(w, kSpaceGuid, {revision_list(w, {page_revision(w, {root2(1, 0, 1)})})})}));
            },
            ErrorKind::MalformedOneStoreData,
            "Malformed OneStore data: Root file node list did not contain a node with the root ID (in parser/"},
        StoreFailure{"RootIdNamesNoSpace",
                     [](FileWriter& w) {
                       // The file holds only the space kSpaceGuid while the root id names
                       // kOtherGuid, so the lookup of the default space finds nothing.
                       return section_with(w, {object_space(w, kSpaceGuid, {revision_list(w, {page_revision(w, {})})})},
                                           kOtherGuid);
                     },
                     ErrorKind::MalformedOneStoreData, "Malformed OneStore data: Should have a default object space"},
        StoreFailure{"RoleDeclarationBeforeAnyRevision",
                     [](FileWriter& w) {
                       // The list opens with its start node and goes straight to the role
                       // declaration, so revision 1 has not been read when it is named.
                       Chunk revisions = w.list(
                           {plain(0x14, ByteWriter{}.ex_guid(kSpaceGuid, 1).u32(0).bytes),
                            plain(0x5D, ByteWriter{}.ex_guid(kRevisionGuid, 1).u32(1).ex_guid(kSpaceGuid, 1).bytes)});
                       return section_with(w, {object_space(w, kSpaceGuid, {revisions})});
                     },
                     ErrorKind::MalformedOneStoreData,
                     "Malformed OneStore data: RevisionRoleAndContextDeclarationFND points to a non-existent revision"},
        StoreFailure{"SpaceListWithoutRevisions",
                     [](FileWriter& w) {
                       // The space's list has its start node but no reference to a revision
                       // manifest list, and a space needs at least one.
                       Node space =
                           list_ref(0x08, w.list({plain(0x0C, ex_guid(kSpaceGuid, 1))}), ex_guid(kSpaceGuid, 1));
                       return section_with(w, {space});
                     },
                     ErrorKind::MalformedOneStoreData,
                     "Malformed OneStore data: ObjectSpaceManifestListReferenceFND must point to a list with at least "
                     "one revision"},
        StoreFailure{"InvalidRootRole",
                     [](FileWriter& w) { return simple_section(w, page_revision(w, {root2(1, 0, 3)})); },
                     ErrorKind::MalformedOneStoreData, "Malformed OneStore data: Invalid root role: 3 (in "},
        StoreFailure{"MissingMapping",
                     [](FileWriter& w) { return simple_section(w, page_revision(w, {root2(1, 7, 1)})); },
                     ErrorKind::ResolutionFailed, "Failed to resolve: Missing mapping for ID (index: 7) (in "},
        StoreFailure{
            "RootBeforeAnyTable", [](FileWriter& w) { return simple_section(w, {root2(1, 0, 1)}); },
            ErrorKind::MalformedOneStoreData,
            "Malformed OneStore data: Unable to resolve RootObjectReference2FNDX ID: no global ID table found"},
        StoreFailure{
            "UnexpectedNodeInRevision",
            [](FileWriter& w) { return simple_section(w, page_revision(w, {plain(0x0C, ex_guid(kSpaceGuid, 1))})); },
            ErrorKind::MalformedOneStoreData, "Malformed OneStore data: Unexpected node (parsing Revision): FileNode"},
        StoreFailure{
            "RevisionOfUndeclaredObject",
            [](FileWriter& w) {
              // The id resolves to {kObjectGuid, 3}, but no declaration came before, so there is
              // no type or earlier state for the revision to build on.
              return simple_section(w, {table_start(), table_entry(0, kObjectGuid), table_end(), revise(w, 3, 0, {})});
            },
            ErrorKind::MalformedOneStoreData, "Malformed OneStore data: Object revision for an undeclared object"},
        StoreFailure{"TableCopyWithoutDependency",
                     [](FileWriter& w) {
                       // This is the first revision, so there is no earlier table to copy from.
                       // The same node resolves when a preceding revision has a table.
                       return simple_section(w, {table_start(), table_copy(0, 1, 0), table_end()});
                     },
                     ErrorKind::MalformedOneStoreData,
                     "Malformed OneStore data: FileNodeData::GlobalIdTableEntry3FNDX has not been implemented yet"},
        StoreFailure{
            "FileDataWithoutStore",
            [](FileWriter& w) {
              // A well-formed declaration of object 7, but the root list holds no file data list,
              // so the GUID has nothing to be looked up in.
              ByteWriter decl;
              decl.u32(7).u32(0x00080039).u8(1).utf16(u"<ifndf>{EEEEEEEE-0000-0000-0000-000000000005}").utf16(u".png");
              return simple_section(w,
                                    {table_start(), table_entry(0, kObjectGuid), table_end(), plain(0x72, decl.bytes)});
            },
            ErrorKind::ResolutionFailed, "Failed to resolve: file_data reference has not been loaded (in "},
        StoreFailure{"EncryptedDeclaration",
                     [](FileWriter& w) {
                       Chunk props = w.add(FileWriter::prop_set({}));
                       // The second word packs two fields: the type index 1 in the low 10 bits and
                       // 'odcs' from bit 10 on. 1 | (3 << 10) is 0xC01, which gives odcs 3, and a
                       // nonzero value of this kind ends the parse.
                       Node encrypted = single(0x2D, props, ByteWriter{}.u32(1).u32(1 | (3 << 10)).u16(0).u8(1).bytes);
                       return simple_section(w, {table_start(), table_entry(0, kObjectGuid), table_end(), encrypted});
                     },
                     ErrorKind::MalformedOneStoreData,
                     "Malformed OneStore data: 'odcs' is 0x3. This object may be encrypted or corrupt. (in "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrin::parser::test
