#include "mouse_hook_proc.hpp"

#include "app_handle_cell.hpp"
#include "hook_button.hpp"

#include <cstring>
#include <stdexcept>

namespace velmoor {

std::uint8_t pressed_side_button(const MSLLHOOKSTRUCT& record) noexcept {
  std::uint8_t pressed = 0;
  std::memcpy(&pressed, reinterpret_cast<const unsigned char*>(&record) + PRESSED_BUTTON_OFFSET, 1);
  return pressed;
}

namespace {

thread_local HookActivity* activity = nullptr;  // see HookActivity

void report_press(std::uint8_t button) noexcept {
  const shell::AppHandle* app = APP_HANDLE.get();
  if (app == nullptr) return;
  // A failed emission is ignored: nothing may travel out of the hook into Windows.
  try {
    app->emit(SIDE_BUTTON_EVENT, shell::Json(button));
  } catch (...) {
  }
}

}  // namespace

HookActivity::HookActivity(HookWatchdog::Clock::time_point start) : last_event_(start) {
  if (activity != nullptr) throw std::logic_error("this thread already notes the mouse hook's activity");
  activity = this;
}

HookActivity::~HookActivity() { activity = nullptr; }

LRESULT CALLBACK mouse_hook_proc(int code, WPARAM wparam, LPARAM lparam) noexcept {
  if (activity != nullptr) activity->last_event_ = HookWatchdog::Clock::now();
  if (code >= 0 && wparam == WM_XBUTTONDOWN) {
    const auto pressed = pressed_side_button(*reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam));
    const auto watched = HOOK_BUTTON.load(std::memory_order_relaxed);
    if (watched != 0 && watched == pressed) report_press(pressed);
  }
  // Never swallowed: the window under the pointer gets every press too.
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace velmoor
