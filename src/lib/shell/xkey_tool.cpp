// Test tool: presses one key chord on the X display through the XTEST extension, as a keyboard
// would, after moving the pointer to (x, y) so the window there gets the keys.
//   orvane_xkey <x> <y> <keysym>...   e.g. orvane_xkey 400 300 Control_L w
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <x> <y> <keysym>...\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XTestFakeMotionEvent(display, -1, std::atoi(argv[1]), std::atoi(argv[2]), CurrentTime);
  XSync(display, False);
  std::vector<KeyCode> codes;
  for (int i = 3; i < argc; ++i) {
    KeySym sym = XStringToKeysym(argv[i]);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (!code) {
      std::fprintf(stderr, "unknown key %s\n", argv[i]);
      return 2;
    }
    codes.push_back(code);
  }
  for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
