/*
 * Decides whether a block of bytes was signed by the holder of a configured minisign key. The key
 * and signature texts are decoded and checked for shape first, then the key ids are compared, and
 * only then are the two Ed25519 checks made: one over the data or its hash, one over the signature
 * plus its trusted comment. Each step returns its own error text, and success needs both checks to
 * hold. OpenSSL does the base64, hashing and signature arithmetic.
 */
#include "app_update/minisign.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tovrin::app_update {

namespace {

// Signatures and key files are a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxSignatureText = 4096;
constexpr std::size_t kKeyIdSize = 8;

// Strict base64: no spaces or line breaks, a length that is a multiple of four, and nothing on
// empty input. The length cap also keeps the size well inside the int that EVP_DecodeBlock takes.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0 || text.size() > 4 * kMaxSignatureText) return std::nullopt;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // An equals sign is accepted only in the last two places, and nothing else may follow one:
    // "QQ==" passes, "Q=Q=" and "QQ=Q" do not.
    if (c == '=' && i + 2 >= text.size()) ++padding;
    else if (!alphabet || padding) return std::nullopt;
  }
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  const int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes. "QQ==" decodes to 3 bytes, and taking off the 2
  // padding characters leaves the 1 real byte.
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line: "a\n"
// gives one line, "a\n\n" gives two, the second empty.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text = text.substr(nl + 1);
  }
  return out;
}

// `public_key` must point at 32 readable bytes, as no length is passed. The digest arguments stay
// null because Ed25519 does its own hashing and takes the whole message in one call. Only a result
// of 1 is a match; 0 and negative errors are both refused.
bool ed25519_verify(const std::uint8_t* public_key, std::span<const std::uint8_t> signature,
                    std::span<const std::uint8_t> message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key, 32), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::optional<std::array<std::uint8_t, 64>> blake2b512(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 64> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1 || size != 64) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace

std::expected<void, std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                                                 std::string_view pubkey) {
  // The key: the second line of the decoded file, "Ed", the key id and the Ed25519 key.
  auto key_file = decode_base64(pubkey);
  if (!key_file) return std::unexpected(std::string("the configured public key is not valid base64"));
  const std::string key_text(key_file->begin(), key_file->end());
  const auto key_lines = lines(key_text);
  auto key = key_lines.size() >= 2 ? decode_base64(key_lines[1]) : std::nullopt;
  // Two algorithm bytes, 8 of key id and 32 of key make 42 bytes; the size is tested first so that
  // the indexing below stays in range.
  if (!key || key->size() != 2 + kKeyIdSize + 32 || (*key)[0] != 'E' || (*key)[1] != 'd') {
    return std::unexpected(std::string("the configured public key is not a minisign key"));
  }

  if (signature.size() > 4 * kMaxSignatureText)
    return std::unexpected(std::string("the update's signature is too long"));
  std::string sig_text;
  // A colon and a space are not base64 characters, so this phrase can only appear in the plain
  // text form.
  if (signature.find("untrusted comment:") != std::string_view::npos) {
    sig_text = signature;
  } else {
    auto decoded = decode_base64(signature);
    if (!decoded) return std::unexpected(std::string("the update's signature is not valid base64"));
    sig_text.assign(decoded->begin(), decoded->end());
  }
  // Checked again after decoding, since base64 within the first limit can still hold up to 12288
  // bytes.
  if (sig_text.size() > kMaxSignatureText) return std::unexpected(std::string("the update's signature is too long"));
  auto sig_lines = lines(sig_text);
  // A blank line at the end is tolerated; any other extra line fails the count below.
  if (sig_lines.size() == 5 && sig_lines[4].empty()) sig_lines.pop_back();
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (sig_lines.size() != 4 || !sig_lines[0].starts_with("untrusted comment:") || !sig_lines[2].starts_with(kTrusted)) {
    return std::unexpected(std::string("the update's signature is not a minisign signature"));
  }
  auto sig = decode_base64(sig_lines[1]);
  auto global = decode_base64(sig_lines[3]);
  if (!sig || sig->size() != 2 + kKeyIdSize + 64 || !global || global->size() != 64) {
    return std::unexpected(std::string("the update's signature is not a minisign signature"));
  }
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) {
    return std::unexpected(std::string("the update's signature uses an unknown algorithm"));
  }
  // The id only tells which key was used, which gives a clearer error than a failed match; the
  // proof is in the signature checks below.
  if (std::memcmp(sig->data() + 2, key->data() + 2, kKeyIdSize) != 0) {
    return std::unexpected(std::string("the update was signed with another key than the configured one"));
  }
  const std::uint8_t* public_key = key->data() + 2 + kKeyIdSize;
  const std::span<const std::uint8_t> sig_bytes(sig->data() + 2 + kKeyIdSize, 64);

  // Declared outside the branch because `message` may view it until the check below has run.
  std::optional<std::array<std::uint8_t, 64>> digest;
  std::span<const std::uint8_t> message = data;
  if (prehashed) {
    digest = blake2b512(data);
    if (!digest) return std::unexpected(std::string("the update could not be hashed"));
    message = *digest;
  }
  if (!ed25519_verify(public_key, sig_bytes, message)) {
    return std::unexpected(std::string("the update's signature does not match its content"));
  }
  // The trusted comment is signed together with the signature.
  std::vector<std::uint8_t> signed_comment(sig_bytes.begin(), sig_bytes.end());
  // Only the text after the prefix is signed, without its line ending: for "trusted comment: v1"
  // the signed message is 64 signature bytes plus 2, 66 in all.
  const std::string_view comment = sig_lines[2].substr(kTrusted.size());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!ed25519_verify(public_key, *global, signed_comment)) {
    return std::unexpected(std::string("the update's trusted comment does not match its signature"));
  }
  return {};
}

}  // namespace tovrin::app_update
