#pragma once
// The body of a command request, collected chunk by chunk and refused as soon as it passes the
// cap: the largest legitimate body is a 50 MiB image sent as a JSON array of numbers (about
// 200 MiB), so nothing above 256 MiB is ever held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::shell {

inline constexpr std::size_t kMaxCommandBodyBytes = 256u << 20;
inline constexpr const char* kBodyTooLargeMessage = "The request is larger than 256 MiB and was not read.";

class RequestBody {
 public:
  RequestBody() = default;
  explicit RequestBody(std::size_t cap) : cap_(cap) {}

  // A length the request declares up front; false when it is already over the cap.
  bool accepts_length(std::int64_t declared) const {
    return declared < 0 || static_cast<std::uint64_t>(declared) <= cap_;
  }
  // False once the bytes so far pass the cap; what was held is released then.
  bool append(std::string_view chunk);
  std::string take() { return std::move(bytes_); }

 private:
  std::size_t cap_ = kMaxCommandBodyBytes;
  std::string bytes_;
};

}  // namespace tovrin::shell
