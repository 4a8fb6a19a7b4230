/*
 * Reads, stores and deletes the user's own AI key under one name in the platform's credential
 * store, and answers bridge requests with an error. Setting a key trims it, checks its length and
 * characters, and only then writes it. A missing or blank key deletes the stored one instead.
 */
#include "ai_pilot/commands.h"

#include <openssl/crypto.h>
#include <unicode/uchar.h>

#include <vector>

#include "base/error_or.h"
#include "base/utf8.h"
#include "core/args.h"
#include "platform/credential_store.h"

namespace tovrin::ai_pilot {

namespace {

constexpr std::size_t kMaxKeyChars = 512;
constexpr std::string_view kNotAKey = "That doesn't look like an API key.";

// C0 controls, DEL and C1 controls. The check runs after trimming, so a line break pasted after
// the key is dropped while one inside it is refused.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The key without White_Space at either end, and its characters.
std::u32string trimmed_chars(std::string_view text, std::string& trimmed) {
  // Each character keeps its byte offset, so a trim decided on code points can be cut from the
  // original bytes.
  std::vector<std::pair<std::size_t, base::DecodedChar>> chars;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = base::decode_utf8(text, i);
    chars.emplace_back(i, decoded);
    i += decoded.length;
  }
  std::size_t first = 0, last = chars.size();
  while (first < last && u_isUWhiteSpace(static_cast<UChar32>(chars[first].second.code_point))) ++first;
  while (last > first && u_isUWhiteSpace(static_cast<UChar32>(chars[last - 1].second.code_point))) --last;
  std::u32string out;
  if (first == last) {
    trimmed.clear();
    return out;
  }
  const std::size_t begin = chars[first].first;
  // The last kept character's offset plus its length in bytes. In " aé " the é starts at byte 2
  // and takes two, so the end is 4 and bytes 1 to 3 are kept.
  const std::size_t end = chars[last - 1].first + chars[last - 1].second.length;
  trimmed.assign(text.substr(begin, end - begin));
  for (std::size_t i = first; i < last; ++i) out += chars[i].second.code_point;
  return out;
}

}  // namespace

CommandResult own_ai_key_get(const Args&, CommandContext&) {
  auto key = platform::read_credential(kOwnAiKeyTarget);
  if (!key) return json(nullptr);
  return json(std::move(*key));
}

CommandResult own_ai_key_set(const Args& args, CommandContext&) {
  auto key = TOVRIN_TRY(args.optional_string("key"));
  if (!key) {
    platform::delete_credential(kOwnAiKeyTarget);
    return json(nullptr);
  }
  std::string trimmed;
  const std::u32string chars = trimmed_chars(*key, trimmed);
  if (chars.empty()) {
    platform::delete_credential(kOwnAiKeyTarget);
    return json(nullptr);
  }
  // Counts code points, not bytes, so 512 characters of several bytes each still pass.
  if (chars.size() > kMaxKeyChars) return std::unexpected(std::string(kNotAKey));
  for (char32_t c : chars) {
    if (is_control(c)) return std::unexpected(std::string(kNotAKey));
  }
  const bool stored = platform::write_credential(kOwnAiKeyTarget, trimmed).has_value();
  // Runs whether or not the write succeeded, which is why the outcome is first kept in a bool.
  // OPENSSL_cleanse is not optimized away, as a plain memset before destruction may be.
  OPENSSL_cleanse(trimmed.data(), trimmed.size());
  if (!stored) return std::unexpected(std::string("Could not save your key securely."));
  return json(nullptr);
}

CommandResult ai_pilot_request(const Args& args, CommandContext&) {
  // Read in this order, so the first bad argument is the one reported.
  TOVRIN_TRY(args.string("serviceUrl"));
  TOVRIN_TRY(args.string("path"));
  TOVRIN_TRY(args.string("method"));
  TOVRIN_TRY(args.optional_string("body"));
  TOVRIN_TRY(args.u64("timeoutMs"));
  return std::unexpected(std::string("The private-test AI bridge is disabled in release builds."));
}

}  // namespace tovrin::ai_pilot
