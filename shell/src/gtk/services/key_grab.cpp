#include "key_grab.hpp"

#include "x11_error_trap.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace shell::x11 {

KeySym keysym_for(const shortcut::Key& key) {
  using shortcut::NamedKey;
  if (key.named == NamedKey::none) {
    if (key.character < 0x100) return key.character;
    return 0x01000000u | key.character;
  }
  if (const int n = shortcut::function_key_number(key)) return XK_F1 + (n - 1);
  switch (key.named) {
    case NamedKey::up: return XK_Up;
    case NamedKey::down: return XK_Down;
    case NamedKey::left: return XK_Left;
    case NamedKey::right: return XK_Right;
    case NamedKey::enter: return XK_Return;
    case NamedKey::tab: return XK_Tab;
    case NamedKey::backspace: return XK_BackSpace;
    case NamedKey::delete_key: return XK_Delete;
    case NamedKey::insert: return XK_Insert;
    case NamedKey::home: return XK_Home;
    case NamedKey::end: return XK_End;
    case NamedKey::page_up: return XK_Prior;
    case NamedKey::page_down: return XK_Next;
    case NamedKey::escape: return XK_Escape;
    case NamedKey::print_screen: return XK_Print;
    case NamedKey::scroll_lock: return XK_Scroll_Lock;
    case NamedKey::pause: return XK_Pause;
    default: return NoSymbol;
  }
}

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
