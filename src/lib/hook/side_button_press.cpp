#include "side_button_press.hpp"

#include "mouse_hook_proc.hpp"

namespace velmoor {

bool deliver_x_button_press(unsigned x_button, std::uint32_t time_ms) noexcept {
  std::uint16_t which = 0;
  if (x_button == X_BACK_BUTTON)
    which = XBUTTON1;
  else if (x_button == X_FORWARD_BUTTON)
    which = XBUTTON2;
  else
    return false;
  MSLLHOOKSTRUCT record{};
  record.mouseData = static_cast<DWORD>(which) << 16;
  record.time = time_ms;
  mouse_hook_proc(0, WM_XBUTTONDOWN, reinterpret_cast<LPARAM>(&record));
  return true;
}

}  // namespace velmoor
