// Test helper: owns the desktop's clipboard and offers one target through an incremental
// transfer that announces <announced> bytes ("none": no length at all, as xclip sends it) and then
// sends <sent> zero bytes, each piece made as it goes, so that a selection of gigabytes holds no memory here. Prints
// "ready" once it owns the clipboard and serves until its standard input closes (or two minutes pass). Usage:
// tovrin-test-offer-selection <target> <announced> <sent>   (the display comes from DISPLAY)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

bool failed = false;

int note_error(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

struct Transfer {
  Window requestor = None;
  Atom property = None;
  unsigned long remaining = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <target> <announced> <sent>\n", argv[0]);
    return 2;
  }
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(note_error);
  const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
  const Atom targets = XInternAtom(x, "TARGETS", False);
  const Atom incremental = XInternAtom(x, "INCR", False);
  const Atom target = XInternAtom(x, argv[1], False);
  const bool unannounced = std::string_view(argv[2]) == "none";
  const long announced = unannounced ? 0 : std::strtol(argv[2], nullptr, 10);
  const unsigned long sent = std::strtoul(argv[3], nullptr, 10);
  const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(x, clipboard, window, CurrentTime);
  if (XGetSelectionOwner(x, clipboard) != window) {
    std::fprintf(stderr, "could not own the clipboard\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  const std::vector<char> zeros(256 * 1024, 0);
  Transfer transfer;
  unsigned long taken = 0;
  const std::time_t end = std::time(nullptr) + 120;
  while (std::time(nullptr) < end) {
    while (XPending(x)) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.requestor = request.requestor;
        answer.selection = request.selection;
        answer.target = request.target;
        answer.time = request.time;
        answer.property = request.property;
        if (request.target == targets) {
          const Atom offered[] = {targets, target};
          XChangeProperty(x, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offered), 2);
        } else if (request.target == target) {
          XSelectInput(x, request.requestor, PropertyChangeMask);
          XChangeProperty(x, request.requestor, request.property, incremental, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&announced), unannounced ? 0 : 1);
          transfer = Transfer{request.requestor, request.property, sent};
        } else {
          answer.property = None;
        }
        XSendEvent(x, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
        XFlush(x);
      } else if (event.type == PropertyNotify && event.xproperty.window == transfer.requestor &&
                 event.xproperty.atom == transfer.property && event.xproperty.state == PropertyDelete) {
        // The reader took the last piece: the next one, or the empty one that ends the transfer.
        const auto piece = std::min<unsigned long>(transfer.remaining, zeros.size());
        failed = false;
        XChangeProperty(x, transfer.requestor, transfer.property, target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(zeros.data()), static_cast<int>(piece));
        XSync(x, False);
        transfer.remaining -= piece;
        if (!failed) taken += piece;
        if (piece == 0 || failed) transfer = Transfer{};
      }
    }
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(ConnectionNumber(x), &ready);
    FD_SET(STDIN_FILENO, &ready);
    timeval wait{1, 0};
    if (::select(std::max(ConnectionNumber(x), STDIN_FILENO) + 1, &ready, nullptr, nullptr, &wait) > 0 &&
        FD_ISSET(STDIN_FILENO, &ready)) {
      char byte;
      if (::read(STDIN_FILENO, &byte, 1) <= 0) break;
    }
  }
  XCloseDisplay(x);
  std::printf("sent %lu\n", taken);
  return 0;
}
