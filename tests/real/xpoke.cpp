// What the real-window tests ask of the X server that xdotool cannot give:
//   xpoke close WINDOW           a window manager's close request (WM_DELETE_WINDOW)
//   xpoke key KEYCODE...         press and release physical keys, whatever the
//                                layout writes on them (xdotool types keysyms)
//   xpoke keydown|keyup KEYCODE  one half of that
//   xpoke group N                switch to the keyboard layout group N, as a
//                                layout switch key does
// The exit code is 0 when the server took the requests.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: xpoke close WINDOW | key KEYCODE... | keydown KEYCODE | "
               "keyup KEYCODE | group N\n");
  return 2;
}

bool Number(const char* text, unsigned long& out) {
  char* end = nullptr;
  out = std::strtoul(text, &end, 0);
  return end != text && *end == '\0';
}

void SendClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string what = argv[1];
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xpoke: cannot open the display\n");
    return 1;
  }
  unsigned long n = 0;
  int rc = 0;
  if (what == "close" && argc == 3 && Number(argv[2], n)) {
    SendClose(d, static_cast<Window>(n));
  } else if (what == "group" && argc == 3 && Number(argv[2], n)) {
    if (!XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(n))) rc = 1;
  } else if (what == "key" || what == "keydown" || what == "keyup") {
    if (what != "key" && argc != 3) return Usage();
    for (int i = 2; i < argc; ++i) {
      if (!Number(argv[i], n) || n < 8 || n > 255) return Usage();
      const auto code = static_cast<unsigned>(n);
      if (what != "keyup") XTestFakeKeyEvent(d, code, True, CurrentTime);
      if (what != "keydown") XTestFakeKeyEvent(d, code, False, CurrentTime);
      XSync(d, False);
    }
  } else {
    XCloseDisplay(d);
    return Usage();
  }
  XSync(d, False);
  XCloseDisplay(d);
  return rc;
}
