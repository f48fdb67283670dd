#pragma once
// Watches the raw button presses of the whole X display on a connection of its own
// (XInput 2.2) and hands side-button presses to on_side_button. Raw events do not
// grab: every press still reaches the window under the pointer.
#include "side_button.hpp"

#include <shell/unique_handle.hpp>

#include <optional>
#include <stop_token>

struct _XDisplay;

namespace velmoor {

// X pointer buttons of the two extra (side) buttons.
inline constexpr unsigned X_BACK_BUTTON = 8;
inline constexpr unsigned X_FORWARD_BUTTON = 9;

// The side-button event of X pointer button `x_button` going down or up: 8 back, 9
// forward; nothing for any other button.
std::optional<SideButtonEvent> x_side_button_event(unsigned x_button, bool pressed) noexcept;

// XCloseDisplay, kept out of this header with Xlib's macros.
void close_x_display(_XDisplay* display);

class XSideButtonWatcher {
 public:
  // Nothing when the display cannot be opened or has no XInput 2.2. `display_name`
  // null means $DISPLAY. Once this returns, presses are already being selected.
  static std::optional<XSideButtonWatcher> open(const char* display_name = nullptr);

  // Hands side-button presses to `sink` until `stop` is requested (never, for a token
  // that cannot be stopped) or the connection fails.
  void run(std::stop_token stop, SideButtonSink sink = on_side_button);

 private:
  using DisplayPtr = shell::UniqueHandle<_XDisplay*, close_x_display>;

  XSideButtonWatcher(DisplayPtr display, int xi_opcode) : display_(std::move(display)), xi_opcode_(xi_opcode) {}

  DisplayPtr display_;
  int xi_opcode_;
};

}  // namespace velmoor
