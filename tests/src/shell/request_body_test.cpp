/*
 * Feeds chunks to a body capped at 10 bytes: a total of exactly 10 is held whole, while one byte
 * more leaves take() empty.
 */
#include "shell/request_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin::shell {
namespace {

TEST(RequestBody, HoldsNothingPastTheCap) {
  struct Case {
    std::vector<std::string> chunks;
    bool fits;
    std::string held;
  };
  const Case cases[] = {
      {{"12345", "67890"}, true, "1234567890"},
      {{"1234567890"}, true, "1234567890"},
      {{"12345", "678901"}, false, ""},
      {{"12345678901"}, false, ""},
  };
  for (const auto& c : cases) {
    RequestBody body(10);
    bool fits = true;
    // The && stops appending at the first refusal: after "12345", the six bytes of "678901" would
    // make 11.
    for (const auto& chunk : c.chunks) fits = fits && body.append(chunk);
    EXPECT_EQ(fits, c.fits) << c.held;
    EXPECT_EQ(body.take(), c.held);
  }
  RequestBody body(10);
  EXPECT_TRUE(body.accepts_length(10));
  EXPECT_FALSE(body.accepts_length(11));
  EXPECT_TRUE(body.accepts_length(-1));  // not declared
}

}  // namespace
}  // namespace tovrin::shell
