#include "key_grab.hpp"

#include "x11_error_trap.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace shell::x11 {

namespace {

unsigned numlock_mask(Display* d) {
  const unsigned mask = XkbKeysymToModifiers(d, XK_Num_Lock);
  return mask ? mask : Mod2Mask;
}

std::array<unsigned, 4> lock_variants(Display* d) {
  const unsigned num = numlock_mask(d);
  return {0u, static_cast<unsigned>(LockMask), num, LockMask | num};
}

}  // namespace

unsigned KeyGrab::lock_mask(Display* display) { return LockMask | numlock_mask(display); }

KeyGrab::KeyGrab(gtk::GRef<GdkDisplay> display, KeyCode code, unsigned modifiers)
    : display_(std::move(display)), code_(code), modifiers_(modifiers) {}

void KeyGrab::ungrab_all(GdkDisplay* display, KeyCode code, unsigned modifiers) {
  Display* d = GDK_DISPLAY_XDISPLAY(display);
  ErrorTrap trap(display);
  // Only this client's grabs are released: another client's grab stays untouched.
  for (unsigned lock : lock_variants(d)) XUngrabKey(d, code, modifiers | lock, DefaultRootWindow(d));
  trap.pop();
}

Expected<std::unique_ptr<KeyGrab>> KeyGrab::acquire(GdkDisplay* display, KeyCode code, unsigned modifiers) {
  Display* d = GDK_DISPLAY_XDISPLAY(display);
  ErrorTrap trap(display);
  for (unsigned lock : lock_variants(d))
    XGrabKey(d, code, modifiers | lock, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  const int error = trap.pop();
  if (error != 0) {
    ungrab_all(display, code, modifiers);
    if (error == BadAccess) return Unexpected("the key chord is already taken by another program");
    return Unexpected("the X server refused the key grab (error " + std::to_string(error) + ")");
  }
  return std::unique_ptr<KeyGrab>(new KeyGrab(gtk::GRef<GdkDisplay>::ref(display), code, modifiers));
}

KeyGrab::~KeyGrab() {
  if (!gdk_display_is_closed(display_.get())) ungrab_all(display_.get(), code_, modifiers_);
}

}  // namespace shell::x11
