#pragma once
// The machine itself: physical memory and keyboard input injection.
#include <cstdint>

namespace tovrin::platform {

// Total physical memory in bytes, or 0 when the system cannot say.
std::uint64_t total_physical_memory();

// Sends Super+H down and up (the voice typing chord) as four key events. True when all four were
// accepted; false when there is no display or the server refused them.
bool send_voice_typing_chord();

}  // namespace tovrin::platform
