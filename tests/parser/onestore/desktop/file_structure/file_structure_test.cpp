// Header, transaction log, file node lists and fragments, chunk references and file data.
#include <gtest/gtest.h>

#include "parser/onenote/store_entry.h"
#include "parser/onestore/desktop/file_node/file_node.h"
#include "parser/onestore/desktop/one_store_file.h"
#include "parser/support/store_builder.h"

namespace tovrin::parser::test {
namespace {

using namespace desktop;

// Tests the lower layers of the desktop format one at a time: header, chunk references,
// transaction log, file node lists, file data and the free chunk list. Most inputs are small byte
// arrays or single fragments handed directly to the parse function in question, so limits and the
// order of checks can be pinned down; a few tests go through parse_store. Chains are written back
// to front, because a fragment needs the offset of the one it points to. Much of the code deals
// with input that loops, overlaps or repeats, which must end in an error after bounded work.
Bytes header_bytes(const std::string& type = kSection, const std::string& format = kDesktopFormat) {
  ByteWriter h;
  // The type GUID is at offset 0 and the format GUID at 48, ending at 64. Zeros fill the rest up
  // to the fixed header size of 1024.
  h.guid(type).zeros(32).guid(format).zeros(1024 - 64);
  return h.bytes;
}

TEST(Header, ChecksAndCheckpoints) {
  {
    // One byte short of the end of the format GUID, so not even the first check can be made.
    Reader r = reader_from_bytes(Bytes(63, 0));
    EXPECT_EQ(parse_header(r).error().kind, ErrorKind::UnexpectedEof);
  }
  {
    Bytes bytes = header_bytes(kSection, kSection);
    bytes.resize(80);  // the format check comes before the rest is read
    Reader r = reader_from_bytes(bytes);
    EXPECT_EQ(parse_header(r).error().message(),
              "Not local OneStore data: This parser only supports OneNote^(r) 2016-style Notebooks.");
  }
  {
    Bytes bytes = header_bytes();
    // Enough for a valid format GUID, so the parse goes on and runs out of bytes in the fields
    // after it.
    bytes.resize(300);
    Reader r = reader_from_bytes(bytes);
    EXPECT_EQ(parse_header(r).error().kind, ErrorKind::UnexpectedEof);
  }
  {
    Reader r = reader_from_bytes(header_bytes("{00000000-0000-0000-0000-000000000001}"));
    auto header = parse_header(r);
    ASSERT_TRUE(header.is_error());
    EXPECT_EQ(header.error().kind, ErrorKind::ParseValidationFailed);
    EXPECT_TRUE(header.error().message().starts_with("Post-parse validation failed: Failed to validate: "));
    EXPECT_EQ(r.position(), 1024u);  // the whole header is read before the type is checked
  }
  {
    // The other accepted file type. The extra byte shows that the parser stops at 1024 and does
    // not consume what follows the header.
    Bytes bytes = header_bytes(kToc);
    bytes.push_back(0);
    Reader r = reader_from_bytes(bytes);
    ASSERT_FALSE(parse_header(r).is_error());
    EXPECT_EQ(r.position(), 1024u);
  }
}

TEST(ChunkReference, RangeAndNilChecks) {
  Reader file = reader_from_bytes(Bytes(10, 0));
  // An empty range that starts exactly at the end of the file is valid and gives a reader with
  // nothing left.
  EXPECT_EQ(resolve_chunk_reference(10, 0, false, file)->remaining(), 0u);
  EXPECT_EQ(resolve_chunk_reference(0, 0, false, file)->position(), 0u);
  // 9 + 2 is 11, one past the 10 bytes available.
  EXPECT_EQ(resolve_chunk_reference(9, 2, false, file).error().kind, ErrorKind::UnexpectedEof);
  // In 64 bits this sum wraps around to 2, which would look like a valid end. The range check must
  // therefore not rely on plain offset + size.
  EXPECT_EQ(resolve_chunk_reference(~0ull - 1, 4, false, file).error().kind, ErrorKind::UnexpectedEof);
  // Offset 0 with size 0 was accepted above, so it is the nil flag alone that causes this error.
  EXPECT_EQ(resolve_chunk_reference(0, 0, true, file).error().message(),
            "Failed to resolve: Failed to resolve node reference -- is nil");
}

TEST(FileNodeChunkReference, FormatsAndNilRule) {
  // With format 2 for both fields, the offset takes two bytes and the size one, and both count in
  // units of 8: 0x0010 gives 16 * 8 = 128, and 0x03 gives 3 * 8 = 24.
  Reader compressed = reader_from_bytes({0x10, 0x00, 0x03});
  auto ref = parse_file_node_chunk_reference(compressed, 2, 2);
  ASSERT_FALSE(ref.is_error());
  EXPECT_EQ(ref->stp_value, 128u);
  EXPECT_EQ(ref->cb_value, 24u);
  EXPECT_EQ(compressed.position(), 3u);
  // A reference is nil when the stored offset is all ones in its own width and the size is 0. With
  // size 1, as below, it is an ordinary reference.
  Reader nil = reader_from_bytes({0xFF, 0xFF, 0x00});
  EXPECT_TRUE(parse_file_node_chunk_reference(nil, 2, 2)->is_nil());
  Reader not_nil = reader_from_bytes({0xFF, 0xFF, 0x01});
  EXPECT_FALSE(parse_file_node_chunk_reference(not_nil, 2, 2)->is_nil());
  // Sixteen bytes are more than enough input, so the error comes from the format code 4 and not
  // from a short read.
  Reader any = reader_from_bytes(Bytes(16, 0));
  EXPECT_EQ(parse_file_node_chunk_reference(any, 4, 0).error().message(),
            "Malformed OneNote data: Invalid format (reading FileNodeChunkReference.stp_value)");
}

TEST(TransactionLog, FragmentsAndCounts) {
  struct Case {
    Bytes bytes;
    std::uint64_t cb;
    bool ok;
    std::string message;
  };
  // An entry takes 8 bytes and the closing next reference 12. So 12 bytes mean an empty table, 8
  // cannot hold the reference, and 20 leave room for one entry, which has to be the sentinel with
  // src_id 1.
  const Case cases[] = {
      {ByteWriter{}.u64(0).u32(0).bytes, 12, true, ""},
      {ByteWriter{}.u64(0).bytes, 8, false, "Unexpected end of file"},
      {ByteWriter{}.u32(1).u32(0).u64(0).u32(0).bytes, 20, true, ""},
      {ByteWriter{}.u32(5).u32(3).u64(0).u32(0).bytes, 20, false,
       "Malformed OneStore data: The size_table must end in a sentinel entry. Total entries: 1. Last entry: "
       "TransactionEntry { src_id: 5, transaction_entry_switch: 3 }"},
  };
  for (const auto& c : cases) {
    Reader r = reader_from_bytes(c.bytes);
    auto fragment = parse_transaction_log_fragment(r, c.cb);
    EXPECT_EQ(!fragment.is_error(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(fragment.error().message(), c.message);
    }
  }
  // Counts take the largest value per list; a sentinel first does not hide later entries.
  FileWriter w;
  // The second fragment is written first so that its offset is known to the first one. A next
  // reference of zeros ends the chain.
  Chunk second = w.add(ByteWriter{}.u32(1).u32(0).u32(7).u32(4).u64(0).u32(0).bytes);
  Chunk first = w.add(ByteWriter{}.u32(7).u32(3).u32(7).u32(5).u32(1).u32(0).u64(second.stp).u32(second.cb).bytes);
  Bytes file = header_bytes();
  file.resize(w.add({}).stp);
  Bytes all = w.finish(Chunk{});
  // Only the log reference is filled in; the log is read straight from this struct, so the file
  // needs no valid header.
  Header header;
  header.fcr_transaction_log = FileChunkReference64x32{first.stp, static_cast<std::uint32_t>(first.cb)};
  auto log = read_transaction_log(reader_from_bytes(all), header);
  ASSERT_FALSE(log.is_error()) << log.error().message();
  EXPECT_EQ(log->fragments.size(), 2u);
  // List 7 appears with counts 3, 5 and 4. Taking the last would give 4 and adding them 12; the
  // largest is 5. The sentinel's id 1 must not show up as a list.
  EXPECT_EQ(log->node_counts.at(7), 5u);
  EXPECT_FALSE(log->node_counts.contains(1));
}

TEST(TransactionLog, LoopingChainFails) {
  FileWriter w;
  // The 20 bytes are one valid sentinel and the next reference, so the loop is the only thing
  // wrong with the fragment.
  Chunk fragment = w.add(ByteWriter{}.u32(1).u32(0).u64(1024).u32(20).bytes);  // points at itself
  Bytes all = w.finish(Chunk{});
  Header header;
  header.fcr_transaction_log = FileChunkReference64x32{fragment.stp, 20};
  auto log = read_transaction_log(reader_from_bytes(all), header);
  ASSERT_TRUE(log.is_error());
  EXPECT_EQ(log.error().kind, ErrorKind::MalformedOneStoreData);
  // The header's reference is left at its default here. Unlike an empty next reference inside a
  // fragment, it does not count as a regular end: the read is tried and runs out of data.
  header.fcr_transaction_log = FileChunkReference64x32{};
  EXPECT_EQ(read_transaction_log(reader_from_bytes(all), header).error().kind, ErrorKind::UnexpectedEof);
}

// Holds what a list read needs besides the bytes. The state points at the counts member of the
// same object, so a copy would still use the counts of the original. Reading changes the state, so
// a second read with one ListRead does not start fresh.
struct ListRead {
  NodeCounts counts;
  ListReadState state;
  // The default budget of 1 MiB is far above what the small files here use, so it stays out of the
  // way unless a test sets its own.
  explicit ListRead(std::uint64_t budget = 1 << 20) {
    state.node_counts = &counts;
    state.budget = budget;
  }
  ErrorOr<FileNodeList> list(const Bytes& file, Chunk chunk) {
    Reader all = reader_from_bytes(file);
    // The result is unwrapped without a check, so the chunk must lie within the file.
    Reader r = resolve_chunk_reference(chunk.stp, chunk.cb, false, all).value();
    return parse_file_node_list(r, state, chunk.cb);
  }
};

TEST(FileNodeList, FragmentsJoinInSequence) {
  FileWriter w;
  Chunk second_placeholder{0, 0};
  (void)second_placeholder;
  // Sequence numbers count from 0 along the chain, so the tail gets 1 although it is written
  // first.
  Chunk tail = w.fragment(0x20, {plain(0x1C)}, 1);
  Chunk head = w.fragment(0x21, {plain(0x1C), plain(0x0FF)}, 0, tail);  // a different id is joined too
  ListRead read;
  // Counts are kept per fragment list id, so both ids need an entry. One node from each fragment
  // makes the two that are expected.
  read.counts = {{0x20, 1}, {0x21, 1}};
  auto list = read.list(w.finish(Chunk{}), head);
  ASSERT_FALSE(list.is_error()) << list.error().message();
  EXPECT_EQ(list->file_node_sequence.size(), 2u);  // the chunk terminator is left out
}

TEST(FileNodeList, OutOfSequenceAndLoopingChainsFail) {
  FileWriter w;
  // The tail repeats sequence number 0, where the second fragment of a chain must have 1.
  Chunk tail = w.fragment(0x20, {plain(0x1C)}, 0);
  Chunk head = w.fragment(0x20, {plain(0x1C)}, 0, tail);
  ListRead read;
  auto list = read.list(w.finish(Chunk{}), head);
  ASSERT_TRUE(list.is_error());
  EXPECT_EQ(list.error().message(), "Malformed OneStore data: Invalid n_fragment_sequence. Was 0, expected 1");

  FileWriter loop;
  // The fragment has to know its own place in advance: the first chunk starts right after the
  // 1024-byte header, and its size is 16 for the fragment header, 4 for one node without data and
  // 20 for the next reference and footer.
  Chunk self{1024, 16 + 4 + 20};
  Chunk made = loop.fragment(0x20, {plain(0x1C)}, 0, self);
  // If the writer placed the chunk elsewhere, the reference would no longer point at itself and
  // the error could have another cause.
  ASSERT_EQ(made.stp, self.stp);
  ListRead again;
  EXPECT_EQ(again.list(loop.finish(Chunk{}), made).error().kind, ErrorKind::MalformedOneStoreData);
}

TEST(FileNodeList, NodeCountsPaddingAndUnknownNodes) {
  FileWriter w;
  // Count 1: the second node is padding and is never parsed, whatever it holds.
  Chunk counted = w.fragment(0x20, {plain(0x1C), plain(0x3FF, {1, 2, 3, 4})});
  ListRead read;
  read.counts = {{0x20, 1}};
  Bytes file = w.finish(Chunk{});
  auto list = read.list(file, counted);
  ASSERT_FALSE(list.is_error()) << list.error().message();
  EXPECT_EQ(list->file_node_sequence.size(), 1u);
  // Parsing a node uses up one unit of the count, so the state now says that list 0x20 has nothing
  // left.
  EXPECT_EQ(read.counts.at(0x20), 0u);

  // No count: an unknown node is skipped by its size and kept as UnknownNode.
  ListRead uncounted;
  // The same bytes again, but with a fresh state. Reusing the first one would meet the spent count
  // of 0.
  auto all = uncounted.list(file, counted);
  ASSERT_FALSE(all.is_error()) << all.error().message();
  ASSERT_EQ(all->file_node_sequence.size(), 2u);
  EXPECT_TRUE(all->file_node_sequence[1].is<UnknownNode>());
}

TEST(FileNodeList, NodeFailures) {
  struct Case {
    const char* name;
    Node node;
    std::string message;
  };
  // This node is just its 4-byte header, but the header claims 8, so the size check must fail
  // after parsing.
  Node too_big = plain(0x0B8);
  too_big.size_override = 8;
  // The header takes 4 bytes and the reference 12. The reference is read even for an unknown type,
  // so 16 bytes are consumed against the declared 8.
  Node unknown_short = single(0x3FF, Chunk{0, 0});
  unknown_short.size_override = 8;
  // The last three cases are about the kind of reference: a node that needs a list gets a single
  // element, one that needs a single element gets a list, and one that needs a reference has none.
  const Case cases[] = {
      {"size", too_big,
       "Malformed OneNote file data: The size specified for this structure is incorrect. Was 4, expected 8. Id: 0xb8"},
      {"unknown", unknown_short,
       "Malformed OneNote file data: Unknown node consumed more bytes than declared size. Node type: 0x3ff, consumed: "
       "16, declared: 8"},
      {"list", single(0x010, Chunk{0, 0}), "Malformed OneStore data: Expected a list, got SingleElement("},
      {"props", list_ref(0x0A4, Chunk{0, 0}, Bytes(10, 0)),
       "Malformed OneStore data: Expected a single element (reading PropertySet)"},
      {"overrides", plain(0x084),
       "Malformed OneStore data: Missing ref to data (parsing ObjectInfoDependencyOverridesFND)"},
  };
  for (const auto& c : cases) {
    FileWriter w;
    Chunk empty_list = w.fragment(0x30, {});
    Node node = c.node;
    // Base type 2 means a reference to a list. It must point to a list that parses, or the nested
    // read would fail before the node's own check is reached.
    if (node.base_type == 2) node.ref = empty_list;
    Chunk fragment = w.fragment(0x20, {node});
    ListRead read;
    read.counts = {{0x20, 1}, {0x30, 0}};
    // Whatever the parser prints is kept out of the test output. The capture ends before the
    // ASSERT, because GoogleTest allows only one at a time and an early return would leave it open
    // for the next case.
    testing::internal::CaptureStdout();
    auto list = read.list(w.finish(Chunk{}), fragment);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(list.is_error()) << c.name;
    EXPECT_TRUE(list.error().message().starts_with(c.message)) << c.name << ": " << list.error().message();
  }
}

TEST(FileNodeList, WrongFooterAndMagic) {
  FileWriter w;
  Chunk fragment = w.fragment(0x20, {});
  Bytes file = w.finish(Chunk{});
  // The footer is the last 8 bytes in little-endian order, so its final byte is the highest one.
  // Flipping the lowest bit turns 0x8b into 0x8a, as the message shows.
  file[fragment.stp + fragment.cb - 1] ^= 0x01;
  ListRead read;
  EXPECT_EQ(read.list(file, fragment).error().message(), "Malformed OneStore data: Invalid footer: 0x8ac215c38233ba4b");
  // The footer is still wrong at this point, so the new message also shows that the magic number
  // is checked first.
  file[fragment.stp] = 0;
  EXPECT_EQ(read.list(file, fragment).error().message(),
            "Post-parse validation failed: Failed to validate: magic == 0xA4567AB1F5F7F4C4");
}

// A list that references itself, and lists that reference one list over and over, must end in an
// error quickly instead of recursing without end or doing exponential work.
TEST(FileNodeList, SelfReferenceAndSharedListsAreBounded) {
  {
    FileWriter w;
    // 16 bytes of fragment header, a node of 4 + 12 bytes with its list reference, and 20 bytes at
    // the end make 52. The default budget covers far more than 32 reads of that size, so the depth
    // limit is what stops this one.
    Chunk self{1024, 16 + 16 + 20};
    Chunk made = w.fragment(0x20, {list_ref(0x010, self)});
    ASSERT_EQ(made.stp, self.stp);
    ListRead read;
    auto list = read.list(w.finish(Chunk{}), made);
    ASSERT_TRUE(list.is_error());
    EXPECT_TRUE(
        list.error().message().starts_with("Malformed OneStore data: File node lists nested deeper than 32 levels"))
        << list.error().message();
  }
  {
    // Each level references the level below twice: 2^30 list reads without a budget.
    FileWriter w;
    Chunk below = w.fragment(0x20, {});
    // Thirty levels stay below the depth limit of 32, so the nesting check cannot step in here and
    // only the budget ends the work.
    for (int level = 0; level < 30; ++level) below = w.fragment(0x20, {list_ref(0x010, below), list_ref(0x010, below)});
    Bytes file = w.finish(Chunk{});
    // The budget is derived from the file's size, so reading the same few bytes again and again
    // uses it up quickly.
    ListRead read(list_read_budget(file.size()));
    auto list = read.list(file, below);
    ASSERT_TRUE(list.is_error());
    EXPECT_EQ(list.error().kind, ErrorKind::MalformedOneStoreData);
    EXPECT_TRUE(list.error().message().find("read more often than its size allows") != std::string::npos)
        << list.error().message();
  }
}

TEST(FileData, StoreObjectPaddingAndGuids) {
  auto object = [](std::uint64_t length, bool good_header = true, bool good_footer = true, std::size_t cut = 0) {
    ByteWriter w;
    w.guid(good_header ? "{BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}" : kSection).u64(length).u32(0).u64(0);
    // Pads header and data to a multiple of 8. Length 13 gives 49 and needs 7, length 8 gives 44
    // and needs 4, and length 4 gives 40 and needs none; the outer % 8 turns that last result from
    // 8 into 0.
    w.zeros(length + (8 - (36 + length) % 8) % 8);
    w.guid(good_footer ? "{71FBA722-0F79-4A0B-BB13-899256426B24}" : kSection);
    w.bytes.resize(w.bytes.size() - cut);
    return w.bytes;
  };
  for (std::uint64_t length : {13u, 8u, 4u}) {
    Reader r = reader_from_bytes(object(length));
    auto parsed = parse_file_data_store_object(r);
    ASSERT_FALSE(parsed.is_error()) << length;
    EXPECT_EQ(parsed->file_data.length, length);
    // The data starts behind the 36-byte header, and its length leaves out the padding. The reader
    // has still moved past padding and footer.
    EXPECT_EQ(parsed->file_data.offset, 36u);
    EXPECT_EQ(r.remaining(), 0u);
  }
  // With both GUIDs wrong the header is the one reported, so it is checked before the footer.
  Reader both = reader_from_bytes(object(4, false, false));
  EXPECT_TRUE(parse_file_data_store_object(both).error().message().find("guid_header") != std::string::npos);
  Reader footer = reader_from_bytes(object(4, true, false));
  EXPECT_TRUE(parse_file_data_store_object(footer).error().message().find("guid_footer") != std::string::npos);
  Bytes huge = object(4);
  // Byte 16 is the lowest byte of the length, which goes from 4 to 255, while the whole object has
  // 56 bytes. The length must be checked against the bytes left.
  huge[16] = 0xFF;  // cb_length far beyond the chunk
  Reader beyond = reader_from_bytes(huge);
  EXPECT_EQ(parse_file_data_store_object(beyond).error().kind, ErrorKind::UnexpectedEof);
}

TEST(FileData, ReferencesResolve) {
  SourcePtr source = make_memory_source({1, 2, 3, 4});
  // Both entries have the same GUID but different ranges, offset 1 with length 2 and offset 0 with
  // length 4, so the offset shows which one was found.
  FileDataStore store{{guid_constant(kObjectGuid), FileBlob{source, 1, 2}},
                      {guid_constant(kObjectGuid), FileBlob{source, 0, 4}}};
  auto found = resolve_file_data_reference("<ifndf>{BBBBBBBB-0000-0000-0000-000000000002}", ".png", &store);
  ASSERT_FALSE(found.is_error());
  EXPECT_EQ(found->offset, 1u);  // the first entry with the GUID
  struct Case {
    const char* reference;
    const FileDataStore* store;
    ErrorKind kind;
    const char* start;
  };
  const Case cases[] = {
      {"<ifndf>{BBBBBBBB-0000-0000-0000-000000000009}", &store, ErrorKind::ResolutionFailed,
       "Failed to resolve: File not found with ID {BBBBBBBB-0000-0000-0000-000000000009} (in "},
      {"<ifndf>not a guid", &store, ErrorKind::InvalidUuid, "Invalid UUID: "},
      {"<ifndf>", &store, ErrorKind::InvalidUuid, "Invalid UUID: "},
      {"<file>", &store, ErrorKind::ResolutionFailed,
       "Failed to resolve: Not supported: Loading an attachment from a file: <file> (ext: .png) (in "},
      {"<ifn", &store, ErrorKind::ResolutionFailed,
       "Failed to resolve: Failed to resolve file reference: <ifn (ext: .png)"},
      {"<ifndf>{BBBBBBBB-0000-0000-0000-000000000002}", nullptr, ErrorKind::ResolutionFailed,
       "Failed to resolve: file_data reference has not been loaded (in "},
  };
  for (const auto& c : cases) {
    auto blob = resolve_file_data_reference(c.reference, ".png", c.store);
    ASSERT_TRUE(blob.is_error()) << c.reference;
    EXPECT_EQ(blob.error().kind, c.kind) << c.reference;
    EXPECT_TRUE(blob.error().message().starts_with(c.start)) << blob.error().message();
  }
  EXPECT_EQ(resolve_file_data_reference("<invfdo>", ".jpg", &store)->length, 0u);
}

TEST(OneStoreFile, FreeChunkListIsReadAndMayNotLoop) {
  FileWriter w;
  // The first 16 bytes are a 4-byte field and the next reference, here zero. The remaining 24 hold
  // one 16-byte entry, and the 8 bytes left over are too few for another and are ignored.
  Chunk free = w.add(ByteWriter{}.u32(0).u64(0).u32(0).u64(1).u64(2).raw(Bytes(8, 0)).bytes);  // 40 bytes: 1 chunk
  Chunk revisions = revision_list(
      w, {{table_start(), table_entry(0, kObjectGuid), table_end(), declare(w, 0x0006000B, 1, 0), root2(1, 0, 1)}});
  Node space = object_space(w, kSpaceGuid, {revisions});
  Chunk root = w.list({space, plain(0x04, ex_guid(kSpaceGuid, 1))});
  Bytes file = w.finish(root, kSection, Chunk{}, free);
  auto store = parse_store(source_of(file));
  ASSERT_FALSE(store.is_error()) << store.error().message();
  ASSERT_EQ(store->desktop()->free_chunk_list.size(), 1u);
  EXPECT_EQ(store->desktop()->free_chunk_list[0].fcr_free_chunk.size(), 1u);
  // Point the fragment's next reference at itself.
  ByteWriter next;
  next.u64(free.stp).u32(static_cast<std::uint32_t>(free.cb));
  // The next reference starts 4 bytes into the fragment. Changing it in place leaves the rest of
  // the file as it was when it parsed, so the loop alone causes the error.
  std::copy(next.bytes.begin(), next.bytes.end(), file.begin() + free.stp + 4);
  auto looped = parse_store(source_of(file));
  ASSERT_TRUE(looped.is_error());
}

// Chains whose fragments sit at distinct offsets but overlap: no offset repeats, yet each
// fragment would re-read most of the file, so memory would grow with the square of its size.
TEST(OneStoreFile, OverlappingChainFragmentsAreRefused) {
  constexpr std::uint64_t kFragments = 64;
  constexpr std::uint64_t kFiller = 64 * 1024;
  {
    // Transaction log: fragment i starts at base + 8i; its next reference sits at tail + 16i,
    // after one shared sentinel and a run of list entries.
    FileWriter w;
    // Adding an empty chunk tells where the next one will go. The region must then be added before
    // anything else, or the absolute offsets computed from base would be wrong.
    const std::uint64_t base = w.add({}).stp;
    const std::uint64_t tail = base + 8 * kFragments + 8 + kFiller;
    ByteWriter region;
    // The first 512 bytes read as empty entries. Fragment i begins 8 * i bytes in, and all of them
    // run across the one sentinel that follows, so each has a valid table by itself.
    region.zeros(8 * kFragments).u32(1).u32(0);
    for (std::uint64_t i = 0; i < kFiller / 8; ++i) region.u32(7).u32(1);
    for (std::uint64_t i = 0; i < kFragments; ++i) {
      const bool last = i + 1 == kFragments;
      const std::uint64_t next = base + 8 * (i + 1);
      // The next fragment's size reaches from its start to the end of its own 12-byte reference.
      // The closing u32 fills the slot up to 16 bytes, which keeps each table a whole number of
      // 8-byte entries.
      region.u64(last ? 0 : next).u32(last ? 0 : static_cast<std::uint32_t>(tail + 16 * (i + 1) + 12 - next)).u32(0);
    }
    w.add(region.bytes);
    Bytes all = w.finish(Chunk{});
    Header header;
    // The first fragment alone covers about 64 KiB. Following the whole chain would read roughly 4
    // MiB from a region of 67,080 bytes.
    header.fcr_transaction_log = FileChunkReference64x32{base, static_cast<std::uint32_t>(tail + 12 - base)};
    auto log = read_transaction_log(reader_from_bytes(all), header);
    // The text after << is evaluated only when the assertion fails, which is when log holds a
    // value.
    ASSERT_TRUE(log.is_error()) << log->fragments.size() << " fragments read";
    EXPECT_TRUE(log.error().message().starts_with("Malformed OneStore data: The transaction log's fragments overlap"))
        << log.error().message();
  }
  {
    // Free chunk list: fragment i starts at base + 16i and runs to the end of the region.
    FileWriter w;
    const std::uint64_t base = w.add({}).stp;
    const std::uint64_t end = base + 16 * kFragments + kFiller;
    ByteWriter region;
    for (std::uint64_t i = 0; i < kFragments; ++i) {
      const bool last = i + 1 == kFragments;
      const std::uint64_t next = base + 16 * (i + 1);
      // Each fragment is a 16-byte head whose body contains the heads of all later fragments. The
      // starts grow by 16, so a check for repeated offsets would not notice anything.
      region.u32(0).u64(last ? 0 : next).u32(last ? 0 : static_cast<std::uint32_t>(end - next));
    }
    region.zeros(kFiller);
    w.add(region.bytes);
    // The rest of the file is a valid section, so the error can only come from the free chunk
    // list.
    Chunk revisions = revision_list(
        w, {{table_start(), table_entry(0, kObjectGuid), table_end(), declare(w, 0x0006000B, 1, 0), root2(1, 0, 1)}});
    Chunk root = w.list({object_space(w, kSpaceGuid, {revisions}), plain(0x04, ex_guid(kSpaceGuid, 1))});
    Bytes file = w.finish(root, kSection, Chunk{}, Chunk{base, end - base});
    auto store = parse_store(source_of(file));
    ASSERT_TRUE(store.is_error()) << store->desktop()->free_chunk_list.size() << " fragments read";
    EXPECT_TRUE(store.error().message().starts_with("Malformed OneStore data: The free chunk list's fragments overlap"))
        << store.error().message();
  }
}

}  // namespace
}  // namespace tovrin::parser::test

namespace tovrin::parser::test {
namespace {

// Texts from the file end up in debug texts; unbalanced quotes or brackets in them must not upset
// the pretty layout.
TEST(FileNodeDebug, PrettyTextSurvivesHostileStrings) {
  desktop::FileNode node;
  desktop::ObjectDeclarationFileData3RefCountFND decl;
  // The strings hold a lone quote followed by closing brackets, and a quote with an opening one.
  // Taken as structure, they would end a string early or throw off the nesting depth.
  decl.file_data_ref.data = "\"}}}]]";
  decl.file_ext.data = "\"{";
  node.fnd = decl;
  std::string pretty = node.pretty_debug();
  EXPECT_NE(pretty.find("ObjectDeclarationFileDataRefCount"), std::string::npos);
  // A line break shows that the text was really laid out over several lines.
  EXPECT_NE(pretty.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace tovrin::parser::test
