/*
 * Checks signature verification against keys and signatures that the minisign tool makes during
 * the test. One artifact is signed in both of minisign's formats and once with a second key, and
 * each case then changes a single thing: the data, the signature text or the key. Without the tool
 * the test is skipped.
 */
#include "app_update/minisign.h"

#include <gtest/gtest.h>

#include "signing.h"
#include "support/invoke.h"

namespace tovrin::app_update {
namespace {

// The span only points into the string, so the string has to outlive the call it is passed to.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Three bytes become four characters, with `=` standing for missing bytes. For example `Ma` gives
// n = 0x4D6100, whose six-bit groups 19, 22 and 4 yield `TWE=`.
std::string base64_of(const std::string& text) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(text[i]) << 16;
    if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
    if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < text.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < text.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

TEST(Minisign, VerifiesOnlyTheSignedBytesUnderTheConfiguredKey) {
  if (!test::have_minisign()) GTEST_SKIP() << "minisign is not installed";
  test::ScratchHome scratch;
  auto key = test::SigningKey::make(scratch.path(), "release");
  auto other = test::SigningKey::make(scratch.path(), "other");
  ASSERT_TRUE(key && other);
  const std::string artifact = "#!/bin/sh\necho new release\n";
  test::write_file(scratch.path() / "artifact", artifact);
  auto prehashed = key->sign(scratch.path() / "artifact");
  auto legacy = key->sign(scratch.path() / "artifact", true);
  auto foreign = other->sign(scratch.path() / "artifact");
  ASSERT_TRUE(prehashed && legacy && foreign);
  // "ED" and "Ed" open the signature line as "RU" and "RW" in base64.
  ASSERT_NE(prehashed->find("\nRU"), std::string::npos) << "expected a pre-hashed signature";
  ASSERT_NE(legacy->find("\nRW"), std::string::npos) << "expected a legacy signature";

  std::string flipped = artifact;
  // Flips the lowest bit of the `b` in `/bin`, making it `c`, so the length stays the same and
  // just the content differs.
  flipped[3] ^= 1;
  std::string other_comment = *prehashed;
  // Both words have six characters, so the file keeps its shape. The trusted comment is covered by
  // a signature of its own, which must catch the change.
  other_comment.replace(other_comment.find("tovrin test release"), 6, "evil!!");

  struct Case {
    const char* what;
    std::string data;
    std::string signature;
    bool valid;
  };
  // For "three lines", the search for a line break starts at the second last character and so
  // skips the final one; cutting there drops the whole fourth line.
  const Case cases[] = {
      {"pre-hashed", artifact, *prehashed, true},
      {"legacy", artifact, *legacy, true},
      {"base64 of the signature file", artifact, base64_of(*prehashed), true},
      {"a flipped byte", flipped, *prehashed, false},
      {"a flipped byte, legacy", flipped, *legacy, false},
      {"another key", artifact, *foreign, false},
      {"a changed trusted comment", artifact, other_comment, false},
      {"three lines", artifact, prehashed->substr(0, prehashed->rfind('\n', prehashed->size() - 2)), false},
      {"not base64", artifact, "%%%%", false},
      {"empty", artifact, "", false},
  };
  for (const auto& c : cases) {
    auto result = verify_minisign(bytes_of(c.data), c.signature, key->pubkey);
    EXPECT_EQ(result.has_value(), c.valid) << c.what << (result ? "" : ": " + result.error());
  }
  // Artifact and signature are the ones that passed above, so the refusal can come only from the
  // key text.
  EXPECT_FALSE(verify_minisign(bytes_of(artifact), *prehashed, "bm90IGEga2V5"));
}

}  // namespace
}  // namespace tovrin::app_update
