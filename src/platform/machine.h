#pragma once
// The machine itself: its physical memory.
#include <cstdint>

namespace tovrin::platform {

// Total physical memory in bytes, or 0 when the system cannot say.
std::uint64_t total_physical_memory();

}  // namespace tovrin::platform
