#include "shell/page_deaths.h"

#include <algorithm>

namespace tovrin::shell {

namespace {

// Three deaths within a minute: the page dies of something a new load does not mend.
constexpr std::size_t kQuickDeaths = 3;
constexpr std::int64_t kQuickUs = 60'000'000;

}  // namespace

bool PageDeaths::load_again_after(std::int64_t now_us) {
  std::erase_if(recent_, [&](std::int64_t at) { return now_us - at >= kQuickUs; });
  recent_.push_back(now_us);
  return recent_.size() < kQuickDeaths;
}

void PageDeaths::forget() { recent_.clear(); }

}  // namespace tovrin::shell
