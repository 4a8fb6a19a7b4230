/*
 * Gathers chunks into one string, each taken whole or not at all.
 */
#include "shell/request_body.h"

namespace tovrin::shell {

bool RequestBody::append(std::string_view chunk) {
  // Compared by subtraction: the held size stays within cap_, while a sum could overflow.
  if (chunk.size() > cap_ - bytes_.size()) {
    std::string().swap(bytes_);
    return false;
  }
  bytes_.append(chunk);
  return true;
}

}  // namespace tovrin::shell
