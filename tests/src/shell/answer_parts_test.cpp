/*
 * Exercises the table that holds large answers while a page collects them in numbered parts.
 * Holding a body gives a token, and a part is then taken by token and index, either as one
 * "token/index" name or as two arguments. The bodies carry a release counter, so the tests can
 * tell when the last reference to the bytes has gone: after the last part is taken, after a drop,
 * or when the table itself is destroyed.
 */
#include "shell/answer_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin::shell {
namespace {

// A body whose release is counted.
struct Counted {
  // The bytes handed to GLib point into this string, so it has to live until the release callback
  // deletes the whole struct.
  std::string text;
  int* freed;
};

// The text is moved to the heap before its data pointer is taken, because a short string keeps its
// characters inside the object and moving it later would leave the pointer dangling. The callback
// runs when the last reference goes; freed must still exist then.
GBytes* counted_bytes(std::string text, int* freed) {
  auto* owned = new Counted{std::move(text), freed};
  return g_bytes_new_with_free_func(
      owned->text.data(), owned->text.size(),
      [](gpointer data) {
        auto* counted = static_cast<Counted*>(data);
        ++*counted->freed;
        delete counted;
      },
      owned);
}

// Consumes the caller's reference. The bytes are copied before the unref, which may free them, and
// the null check covers an empty part, for which GLib may return no data pointer.
std::string text_of(GBytes* part) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(part, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(part);
  return text;
}

// A text of `bytes` bytes made of `piece` over and over (cut at the end).
std::string repeated(std::string_view piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  text.resize(bytes);
  return text;
}

// The count rounds up: 10 MiB gives 10 parts and one byte more gives 11, until kMaxAnswerParts
// caps it. A body of exactly kWholeAnswerBytes still goes in one part.
TEST(AnswerParts, LargeAnswersGoInPartsOfAtLeastAMegabyte) {
  const struct {
    std::size_t bytes, parts;
  } cases[] = {
      {0, 1},
      {kWholeAnswerBytes, 1},
      {kWholeAnswerBytes + 1, 5},
      {std::size_t{10} << 20, 10},
      {(std::size_t{10} << 20) + 1, 11},
      {std::size_t{48} << 20, kMaxAnswerParts},
      {std::size_t{1} << 30, kMaxAnswerParts},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_part_count(c.bytes), c.parts) << c.bytes;
}

// Whatever the text, its parts in order are the text, each part starting where a character does.
TEST(AnswerParts, PartsJoinToTheAnswerAndAreCutBetweenCharacters) {
  const std::size_t size = (std::size_t{6} << 20) + 3;
  const std::string bodies[] = {
      repeated("<p class=\"x\">plain</p>\n", size),
      repeated("\xC3\xA9", size),                      // two bytes a character, every cut inside one
      repeated("\xE2\x98\x83\xF0\x9F\x98\x80", size),  // three and four
      repeated("a\xD9\x83\\\"\n", size),
      std::string(size, '\x80'),  // bytes that are no text: one part takes them all
  };
  for (const auto& body : bodies) {
    AnswerParts held;
    int freed = 0;
    GBytes* bytes = counted_bytes(body, &freed);
    const std::string token = held.hold(bytes, nullptr);
    g_bytes_unref(bytes);
    std::string joined;
    for (std::size_t i = 0; i < answer_part_count(size); ++i) {
      const std::string part = text_of(held.take(token + "/" + std::to_string(i)));
      // A byte whose top two bits are 10 continues a UTF-8 character, so no part may start with
      // one. The body made purely of such bytes is exempt, since it has no character start to cut
      // at.
      if (!part.empty() && (body[0] & 0xC0) != 0x80) {
        EXPECT_NE(static_cast<unsigned char>(part[0]) & 0xC0, 0x80) << "part " << i << " starts inside a character";
      }
      joined += part;
    }
    EXPECT_TRUE(joined == body) << "the parts do not join to the answer";
    // Taking the last part removes the answer, and the body is released once, without an explicit
    // drop.
    EXPECT_EQ(held.held(), 0u);
    EXPECT_EQ(freed, 1);
  }
}

TEST(AnswerParts, EachPartIsTakenOnceAndOnlyByItsName) {
  AnswerParts held;
  int freed = 0;
  GBytes* body = counted_bytes(repeated("abc", kWholeAnswerBytes + 10), &freed);
  const std::string token = held.hold(body, nullptr);
  const std::string other = held.hold(body, nullptr);
  g_bytes_unref(body);
  EXPECT_NE(token, other);
  EXPECT_EQ(token.size(), 36u);
  ASSERT_EQ(answer_part_count(kWholeAnswerBytes + 10), 5u);
  // With five parts the valid indexes are 0 to 4, so "/5" is the first one past the end. The last
  // name holds 2^64 + 1, which would wrap to the valid index 1 if it were parsed into 64 bits
  // without an overflow check.
  const std::string refused[] = {
      "",
      token,
      token + "/",
      token + "/5",
      token + "/-1",
      token + "/1x",
      token + "/ 1",
      token + "/+1",
      "x/1",
      "/1",
      token.substr(1) + "/1",
      token + "/18446744073709551617",
  };
  for (const auto& name : refused) EXPECT_EQ(held.take(name), nullptr) << name;
  GBytes* part = held.take(token + "/3");
  ASSERT_NE(part, nullptr);
  g_bytes_unref(part);
  EXPECT_EQ(held.take(token + "/3"), nullptr) << "a part is taken once";
  // held() counts answers, not parts: the first still has four parts left and the second has all
  // five.
  EXPECT_EQ(held.held(), 2u);
  held.drop(other);
  EXPECT_EQ(held.take(other + "/0"), nullptr);
  EXPECT_EQ(held.held(), 1u);
  EXPECT_EQ(freed, 0) << "the first answer still holds the body";
  for (int i : {0, 1, 2, 4}) g_bytes_unref(held.take(token, i));
  EXPECT_EQ(held.held(), 0u);
  EXPECT_EQ(freed, 1);
}

// A page that goes leaves nothing held for it; what other pages asked stays.
TEST(AnswerParts, AnswersOfAPageThatWentAreDropped) {
  int freed = 0;
  // Only the addresses identify the owners; the equal values play no role.
  const int gone = 0, staying = 0;
  {
    AnswerParts held;
    GBytes* body = counted_bytes(repeated("x", kWholeAnswerBytes + 1), &freed);
    const std::string first = held.hold(body, &gone);
    const std::string second = held.hold(body, &gone);
    const std::string kept = held.hold(body, &staying);
    g_bytes_unref(body);
    // Taken before the owner is dropped, so this part has its own reference to the bytes and stays
    // readable afterwards.
    GBytes* in_flight = held.take(first, 0);
    held.drop_owner(&gone);
    EXPECT_EQ(held.held(), 1u);
    EXPECT_EQ(held.take(second, 0), nullptr);
    EXPECT_TRUE(text_of(in_flight) == std::string((kWholeAnswerBytes + 1) / 5, 'x'))
        << "a part being read keeps its bytes";
    EXPECT_EQ(freed, 0);
    GBytes* part = held.take(kept, 1);
    EXPECT_NE(part, nullptr);
    g_bytes_unref(part);
  }
  EXPECT_EQ(freed, 1) << "what is still held goes with the table";
}

}  // namespace
}  // namespace tovrin::shell
