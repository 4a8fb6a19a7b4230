// Byte reader, identifiers, errors, byte sources and blobs.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/onenote/store_entry.h"
#include "parser/onepkg/package_fs.h"
#include "parser/onestore/shared/file_blob.h"
#include "parser/reader/reader.h"
#include "parser/utils/utf16.h"

namespace tovrin::parser {
namespace {

TEST(Reader, ShortReadFailsAndLeavesThePosition) {
  Reader r = reader_from_bytes({1, 2, 3});
  // Four bytes are wanted and three are there. The failed read consumes none of them, so the next
  // read_u16 still starts at 0 and takes 01 02, little-endian, as 0x0201. The failed advance(2)
  // below likewise leaves the position at 2.
  auto word = r.read_u32();
  ASSERT_TRUE(word.is_error());
  EXPECT_EQ(word.error().kind, ErrorKind::UnexpectedEof);
  EXPECT_EQ(r.position(), 0u);
  EXPECT_EQ(r.read_u16().value(), 0x0201);
  EXPECT_EQ(r.remaining(), 1u);
  EXPECT_TRUE(r.advance(2).is_error());
  EXPECT_EQ(r.position(), 2u);
}

TEST(Reader, EmptyReadsPeeksAndInvertedRanges) {
  Reader r = reader_from_bytes({0xAA, 0xBB, 0xCC, 0xDD});
  EXPECT_EQ(r.peek_bytes(4)->to_vector(), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(r.position(), 0u);
  EXPECT_EQ(r.read_u32().value(), 0xDDCCBBAAu);
  // The reader now stands at its end, where asking for zero bytes must still succeed.
  EXPECT_FALSE(r.read_bytes(0).is_error());
  EXPECT_FALSE(r.advance(0).is_error());
  // `r` is already at position 4, yet the ranges count from the start of its buffer and not from
  // where it stands.
  Reader inverted = reader_for_range(r, 3, 0);
  ASSERT_FALSE(inverted.advance(0).is_error());
  Reader past = reader_for_range(r, 4, 0);
  EXPECT_EQ(past.remaining(), 0u);
  // A sub-range keeps absolute offsets and never reads past its own end.
  Reader sub = reader_for_range(r, 1, 2);
  // From offset 1 come BB CC, read as 0xCCBB. The next read fails although DD still follows in the
  // parent buffer.
  EXPECT_EQ(sub.read_u16().value(), 0xCCBBu);
  EXPECT_TRUE(sub.read_u8().is_error());
}

TEST(Reader, RangeBeyondTheBufferIsRefusedNotRead) {
  Reader r = reader_from_bytes({1, 2});
  // Making the reader succeeds; the limit takes effect on reading. Offset 1 holds the value 2, and
  // the byte after it would lie outside the buffer.
  Reader beyond = reader_for_range(r, 1, 100);  // made without a check
  EXPECT_EQ(beyond.read_u8().value(), 2);
  EXPECT_TRUE(beyond.read_u8().is_error());
}

TEST(Reader, GuidLayoutAndCompactId) {
  Reader r = reader_from_bytes({0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D, 0xAE, 0xB1,
                                0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3, 0x05, 0x03, 0x00, 0x00});
  Guid guid = r.read_guid().value();
  // The first three groups are stored little-endian, so E4 52 5C 7B reads as 7B5C52E4, while the
  // last eight bytes keep their order. Parsing accepts lower case and absent braces, and gives an
  // equal Guid.
  EXPECT_EQ(guid.text(), "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}");
  EXPECT_EQ(guid, guid_from_text("7b5c52e4-d88c-4da7-aeb1-5378d02996d3").value());
  // The last four bytes, 05 03 00 00, form 0x00000305: the low byte is n = 5 and the 24 bits above
  // it are the index, 3.
  CompactId id = r.read_compact_id().value();
  EXPECT_EQ(id.n, 5);
  EXPECT_EQ(id.guid_index, 3u);
  EXPECT_EQ((ExGuid{guid, 3}).text(), "ExGuid {{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}, 3}");
  EXPECT_EQ(JcId{0x6000B}.text(), "JcId(0x0006000B)");
}

TEST(Guid, MalformedTextsAreInvalidUuid) {
  // In turn: nothing at all, an opening brace without its partner, the right 36 characters but no
  // hyphens, a last digit that isn't hexadecimal, and a plus sign where a hyphen belongs.
  for (const char* text : {"", "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3", "7B5C52E4D88C4DA7AEB15378D02996D3XXXX",
                           "7B5C52E4-D88C-4DA7-AEB1-5378D02996DZ", "7B5C52E4-D88C+4DA7-AEB1-5378D02996D3"}) {
    auto guid = guid_from_text(text);
    ASSERT_TRUE(guid.is_error()) << text;
    EXPECT_EQ(guid.error().kind, ErrorKind::InvalidUuid);
    EXPECT_TRUE(guid.error().message().starts_with("Invalid UUID: ")) << guid.error().message();
  }
}

// The texts users read, from failures the reader really produces.
TEST(Error, FailuresReadAsTheirKindAndDetail) {
  // `message` is compared as a prefix, so a case may leave off a detail that varies. A null
  // `debug` means the debug text isn't checked.
  struct Case {
    const char* what;
    std::function<Error()> fail;
    const char* message;
    const char* debug;
  };
  // Little-endian units D800 and 0041: a high surrogate followed by "A" where a low surrogate has
  // to come.
  const std::uint8_t unpaired[] = {0x00, 0xD8, 0x41, 0x00};
  const std::uint8_t not_a_cabinet[] = {1, 2, 3, 4};
  // The bad "Z" is the last of 36 characters and is reported at 36, so that message counts from
  // one, while the surrogate's index counts from zero.
  const Case cases[] = {
      {"a read past the end", [] { return reader_from_bytes({1}).read_u32().error(); }, "Unexpected end of file",
       "Error { kind: UnexpectedEof }"},
      {"a read outside the source", [] { return make_memory_source({1})->read_at(1, 1).error(); },
       "I/O failure: BytesSource::read_at out of bounds: offset=1 len=1 byte_length=1", nullptr},
      {"a GUID with a bad character", [] { return guid_from_text("7B5C52E4-D88C-4DA7-AEB1-5378D02996DZ").error(); },
       "Invalid UUID: invalid character 'Z' at 36", nullptr},
      {"a path without a file name", [] { return file_name_of("/").error(); }, "Invalid path: path has no file name",
       "Error { kind: InvalidPath { message: \"path has no file name\" } }"},
      {"an unpaired surrogate", [&] { return utf16_bytes_to_string(unpaired).error(); },
       "Malformed OneNote data: UTF-16 string conversion failed: unpaired UTF-16 surrogate d800 at index 0", nullptr},
      {"a package that is no cabinet", [&] { return onepkg::read_onepkg(not_a_cabinet).error(); },
       "Malformed OneNote package: failed to read cabinet: ", nullptr},
  };
  for (const auto& c : cases) {
    Error error = c.fail();
    EXPECT_TRUE(error.message().starts_with(c.message)) << c.what << ": " << error.message();
    if (c.debug) {
      EXPECT_EQ(error.debug(), c.debug) << c.what;
    }
  }
}

TEST(BytesSource, ReadAtChecksItsRangeWithoutWrapping) {
  SourcePtr source = make_memory_source({1, 2, 3});
  // An offset equal to the length is allowed as long as nothing is read there.
  auto empty = source->read_at(3, 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(source->read_at(1, 2)->to_vector(), (std::vector<std::uint8_t>{2, 3}));
  auto past = source->read_at(2, 2);
  ASSERT_TRUE(past.is_error());
  EXPECT_EQ(past.error().message(), "I/O failure: BytesSource::read_at out of bounds: offset=2 len=2 byte_length=3");
  // The offset is 2^64 - 2, and adding 4 wraps round to 2, which is within the 3 bytes. A check on
  // the plain sum would let this read through.
  auto wrapping = source->read_at(std::numeric_limits<std::uint64_t>::max() - 1, 4);
  ASSERT_TRUE(wrapping.is_error());
  EXPECT_TRUE(wrapping.error().message().starts_with(
      "I/O failure: BytesSource::read_at out of bounds: offset=18446744073709551614 len=4"));
}

TEST(FileBlob, StreamsShareTheBufferAndReadIndependently) {
  std::vector<std::uint8_t> bytes(20);
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  // The blob covers 10 bytes from offset 5, so it holds the values 5 to 14. With a 4-byte buffer
  // they arrive as 4, 4 and 2, and a read of 0 marks the end.
  FileBlob blob{make_memory_source(bytes), 5, 10};
  auto first = blob.open_reader();
  auto second = blob.open_reader();
  std::uint8_t buffer[4];
  std::vector<std::size_t> sizes;
  for (;;) {
    std::size_t n = first->read(buffer).value();
    sizes.push_back(n);
    if (n == 0) break;
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 2, 0}));
  // The first stream is used up by now, yet the second still begins at the blob's first byte: each
  // keeps its own position.
  EXPECT_EQ(second->read_exact(3).value(), (std::vector<std::uint8_t>{5, 6, 7}));
  EXPECT_EQ(empty_file_blob().open_reader()->read(buffer).value(), 0u);
  // Both halves show the same ten bytes because the blob is just ten long, which comes to 0 KiB.
  EXPECT_EQ(blob.debug(), "FileBlob [ 05060708090a0b0c0d0e ... 05060708090a0b0c0d0e; 0 KiB ]");
}

TEST(StoreEntry, FileNameOf) {
  EXPECT_EQ(file_name_of("/notes/Math.one").value(), "Math.one");
  // FF can't occur in UTF-8, so it is replaced by U+FFFD, whose bytes are EF BF BD.
  EXPECT_EQ(file_name_of("/notes/bad\xff.one").value(), "bad\xEF\xBF\xBD.one");
  // A trailing separator or "." still leaves the last named component.
  for (const char* path :
       {"/notes/Section Group/", "/notes/Section Group//", "/notes/Section Group/.", "Section Group"})
    EXPECT_EQ(file_name_of(path).value(), "Section Group") << path;
  // Unlike a trailing ".", a final ".." is not dropped to reach the name before it: "/notes/.." is
  // an error, not "notes".
  for (const char* path : {"/notes/..", "/notes/../", "/", "", ".", "./"}) {
    auto name = file_name_of(path);
    ASSERT_TRUE(name.is_error()) << path;
    EXPECT_EQ(name.error().message(), "Invalid path: path has no file name");
  }
}

TEST(StoreEntry, ShortAndPackagedFilesEndInErrors) {
  // Shorter than the four GUIDs: tried as packaging, then as desktop store; the packaging's
  // error is reported.
  auto tiny = parse_store(make_memory_source({1, 2, 3}));
  ASSERT_TRUE(tiny.is_error());
  EXPECT_EQ(tiny.error().kind, ErrorKind::UnexpectedEof);
  std::vector<std::uint8_t> packaged(200, 0);
  const std::uint8_t format[16] = {0x2F, 0xE9, 0x8D, 0x63, 0xD4, 0xA6, 0xC1, 0x4B,
                                   0x9A, 0x36, 0xB3, 0xFC, 0x25, 0x11, 0xA5, 0xB7};
  // The format GUID goes in the fourth 16-byte slot, at 3 * 16 = 48. That is enough to have the
  // file taken as packaged, so the error comes from the packaging parser.
  std::copy(std::begin(format), std::end(format), packaged.begin() + 48);
  auto store = parse_store(make_memory_source(packaged));
  ASSERT_TRUE(store.is_error());
  EXPECT_EQ(store.error().kind, ErrorKind::MalformedFssHttpBData);
}

}  // namespace
}  // namespace tovrin::parser
