#pragma once
// Watches the raw button presses of the whole X display on a connection of its own
// (XInput 2.2) and hands side-button presses to the hook procedure. Raw events do not
// grab: every press still reaches the window under the pointer.
#include <shell/unique_handle.hpp>

#include <optional>
#include <stop_token>

struct _XDisplay;

namespace velmoor {

// XCloseDisplay, kept out of this header with Xlib's macros.
void close_x_display(_XDisplay* display);

class XSideButtonWatcher {
 public:
  // Nothing when the display cannot be opened or has no XInput 2.2. `display_name`
  // null means $DISPLAY. Once this returns, presses are already being selected.
  static std::optional<XSideButtonWatcher> open(const char* display_name = nullptr);

  // Delivers presses until `stop` is requested (never, for a token that cannot be
  // stopped) or the connection fails.
  void run(std::stop_token stop);

 private:
  using DisplayPtr = shell::UniqueHandle<_XDisplay*, close_x_display>;

  XSideButtonWatcher(DisplayPtr display, int xi_opcode) : display_(std::move(display)), xi_opcode_(xi_opcode) {}

  DisplayPtr display_;
  int xi_opcode_;
};

}  // namespace velmoor
