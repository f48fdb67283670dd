#pragma once
// The low-level mouse hook procedure: reports a press of the watched side button as
// the event `mouse-side-button` and always passes the event on.
#include "win32_layer.hpp"

#include <string_view>

namespace velmoor {

inline constexpr std::string_view SIDE_BUTTON_EVENT = "mouse-side-button";

// The pressed extra button of a WM_XBUTTONDOWN record (1 back, 2 forward).
std::uint8_t pressed_side_button(const MSLLHOOKSTRUCT& record) noexcept;

// Windows' LowLevelMouseProc. Allocates nothing and takes no lock unless the event
// is a press of the watched button and the application handle is filled.
LRESULT CALLBACK mouse_hook_proc(int code, WPARAM wparam, LPARAM lparam) noexcept;

}  // namespace velmoor
