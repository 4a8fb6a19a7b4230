// Test helper: types one key chord on an X display through XTest, as a real keyboard would, after
// moving the pointer to a point (keyboard focus follows the pointer on a bare X server).
// Usage: tovrin-test-send-keys <display> <x> <y> <keysym>[+<keysym>...]   e.g. Control_L+Shift_L+a
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <display> <x> <y> <keysym>[+<keysym>...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (!display) {
    std::fprintf(stderr, "cannot open display %s\n", argv[1]);
    return 1;
  }
  std::vector<KeyCode> keys;
  std::string chord = argv[4];
  for (std::size_t start = 0; start <= chord.size();) {
    std::size_t end = chord.find('+', start);
    if (end == std::string::npos) end = chord.size();
    const std::string name = chord.substr(start, end - start);
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
      std::fprintf(stderr, "unknown key %s\n", name.c_str());
      return 1;
    }
    keys.push_back(code);
    start = end + 1;
  }
  XTestFakeMotionEvent(display, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
  XSync(display, False);
  for (KeyCode key : keys) XTestFakeKeyEvent(display, key, True, CurrentTime);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
