// Holds one key chord on the X display as another program would: grabs it on the root
// window, says "held" on stdout, and keeps it until its stdin closes.
// Usage: hold_chord KEYSYM [ctrl] [alt] [shift]     (for instance: hold_chord k ctrl alt)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hold_chord KEYSYM [ctrl] [alt] [shift]\n");
    return 2;
  }
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "hold_chord: cannot open the display\n");
    return 1;
  }
  const KeySym sym = XStringToKeysym(argv[1]);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), sym);
  if (code == 0) {
    std::fprintf(stderr, "hold_chord: no key for \"%s\"\n", argv[1]);
    return 1;
  }
  unsigned modifiers = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "ctrl") == 0) modifiers |= ControlMask;
    else if (std::strcmp(argv[i], "alt") == 0) modifiers |= Mod1Mask;
    else if (std::strcmp(argv[i], "shift") == 0) modifiers |= ShiftMask;
    else {
      std::fprintf(stderr, "hold_chord: unknown modifier \"%s\"\n", argv[i]);
      return 2;
    }
  }
  // A refused grab (BadAccess) ends the program in Xlib's default error handler,
  // which names the error on stderr, before "held" is said.
  XGrabKey(display.get(), code, modifiers, DefaultRootWindow(display.get()), False, GrabModeAsync, GrabModeAsync);
  XSync(display.get(), False);
  std::puts("held");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
