#pragma once
// Checks a minisign signature (plain "Ed" or pre-hashed "ED" with BLAKE2b-512, and the global
// signature over the trusted comment) against a public key.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::app_update {

// `signature`: the text of a .minisig file, or its base64. `pubkey`: the base64 of a minisign
// public-key file. The error describes why the bytes are refused.
std::expected<void, std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                                                 std::string_view pubkey);

}  // namespace tovrin::app_update
