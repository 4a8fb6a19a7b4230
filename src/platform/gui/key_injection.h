#pragma once
// Keyboard input injection into the X display (XTest). Window-system code: only the shell links it.
namespace tovrin::platform {

// Sends Super+H down and up (the voice typing chord) as four key events. True when all four were
// accepted; false when there is no display or the server refused them.
bool send_voice_typing_chord();

}  // namespace tovrin::platform
