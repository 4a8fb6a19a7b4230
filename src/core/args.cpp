#include "core/args.h"

#include <fmt/format.h>

namespace tovrin {

std::string Args::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, request_.name, reason);
}

std::string Args::missing_key_reason(std::string_view key) const {
  return fmt::format("command {} missing required key {}", request_.name, key);
}

std::expected<const json*, std::string> Args::lookup(std::string_view key) const {
  // A raw body's arguments are those sent beside it, if any.
  if (request_.raw && !(request_.args.is_object() && request_.args.contains(key))) {
    return std::unexpected(
        invalid(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                 request_.name, key)));
  }
  if (auto refused = request_.refused_args.find(key); refused != request_.refused_args.end()) {
    return std::unexpected(invalid(key, refused->second));
  }
  // `[]`, `"x"`, `1` or `null` name no key at all: never taken for "no arguments", which would
  // let a key whose absence means something (a key to remove) be dropped.
  if (!request_.args.is_object()) return std::unexpected(invalid(key, "the arguments are not a JSON object"));
  auto it = request_.args.find(key);
  if (it == request_.args.end()) return nullptr;
  return &*it;
}

}  // namespace tovrin
