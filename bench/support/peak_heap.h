// Counts the heap a benchmark holds: every operator new and delete of the program goes through
// the counters, so a run can report its peak against a memory budget.
#pragma once

#include <cstddef>

namespace tovrin::bench {

// Starts a measurement: the peak is set to what is held now, which the caller keeps as the base.
std::size_t heap_mark();
// The highest amount held since the last heap_mark().
std::size_t heap_peak();

}  // namespace tovrin::bench
