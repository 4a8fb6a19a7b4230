#pragma once
// Test builds only: when TOVRIN_STARTUP_TRACE names a file, each start-up step the shell sees
// (window drawn, navigation started and committed, every file and command the page asked for) is
// appended to it as "<monotonic microseconds> <step>", so the start-up benchmark can time each step
// from the fork.
// Release builds (TOVRIN_AUTOMATION off) record nothing.
#include <string_view>

namespace tovrin::shell {

void trace_startup_step(std::string_view step);

}  // namespace tovrin::shell
