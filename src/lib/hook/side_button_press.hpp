#pragma once
// Where the X11 watcher meets the hook procedure. Kept free of both the X and the
// Windows-layer headers, whose names would clash.
#include <cstdint>

namespace velmoor {

// X pointer buttons of the two extra (side) buttons.
inline constexpr unsigned X_BACK_BUTTON = 8;
inline constexpr unsigned X_FORWARD_BUTTON = 9;

// Hands a press of X pointer button `x_button` to mouse_hook_proc as Windows would:
// 8 and 9 become a WM_XBUTTONDOWN record with XBUTTON1 or XBUTTON2; other buttons are
// not side buttons and go nowhere. Gives whether the press was handed on.
bool deliver_x_button_press(unsigned x_button, std::uint32_t time_ms) noexcept;

}  // namespace velmoor
