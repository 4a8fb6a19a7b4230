/*
 * Fakes one key chord through the XTest extension on a display connection opened and closed within
 * the call.
 */
#include "platform/gui/key_injection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tovrin::platform {

bool send_voice_typing_chord() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  bool ok = XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
  const KeyCode super = XKeysymToKeycode(display, XK_Super_L);
  const KeyCode h = XKeysymToKeycode(display, XK_h);
  // A keycode of 0 means the current keyboard mapping has no key for that symbol.
  if (ok && super != 0 && h != 0) {
    int accepted = 0;
    // H goes down and up while Super is held, which makes it a chord.
    accepted += XTestFakeKeyEvent(display, super, True, CurrentTime) ? 1 : 0;
    accepted += XTestFakeKeyEvent(display, h, True, CurrentTime) ? 1 : 0;
    accepted += XTestFakeKeyEvent(display, h, False, CurrentTime) ? 1 : 0;
    accepted += XTestFakeKeyEvent(display, super, False, CurrentTime) ? 1 : 0;
    // Flushes the queued events and waits until the server has processed them, before the
    // connection closes.
    XSync(display, False);
    ok = accepted == 4;
  } else {
    ok = false;
  }
  XCloseDisplay(display);
  return ok;
}

}  // namespace tovrin::platform
