/*
 * Reads the physical memory size from sysinfo(2).
 */
#include "platform/machine.h"

#include <sys/sysinfo.h>

namespace tovrin::platform {

std::uint64_t total_physical_memory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts blocks of mem_unit bytes; widening it first keeps the product 64-bit.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace tovrin::platform
