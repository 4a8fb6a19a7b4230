#pragma once
// The page's process can die (a crash, the system ending it for memory): the window then loads the
// page again at once. A page that keeps dying would be loaded in a loop; after a few quick deaths
// the window shows a plain message with a button to load it again instead.
#include <cstdint>
#include <vector>

namespace tovrin::shell {

class PageDeaths {
 public:
  // The page died at `now_us` (monotonic microseconds): answers whether to load it again at once.
  bool load_again_after(std::int64_t now_us);
  // The person asked for the page again: earlier deaths no longer count.
  void forget();

 private:
  std::vector<std::int64_t> recent_;
};

}  // namespace tovrin::shell
