#pragma once
// The low-level mouse hook procedure: reports a press of the watched side button as
// the event `mouse-side-button` and always passes the event on.
#include "hook_watchdog.hpp"
#include "win32_layer.hpp"

#include <string_view>

namespace velmoor {

inline constexpr std::string_view SIDE_BUTTON_EVENT = "mouse-side-button";

// The pressed extra button of a WM_XBUTTONDOWN record (1 back, 2 forward).
std::uint8_t pressed_side_button(const MSLLHOOKSTRUCT& record) noexcept;

// Windows' LowLevelMouseProc. Allocates nothing and takes no lock unless the event
// is a press of the watched button and the application handle is filled. On a thread
// with a HookActivity in place it notes the moment of every event there.
LRESULT CALLBACK mouse_hook_proc(int code, WPARAM wparam, LPARAM lparam) noexcept;

// When the hook procedure last ran on the thread that serves the hook, for that thread's
// watchdog. In place for the life of this object, on the thread that made it (one at a
// time); elsewhere (the X11 watcher, tests) the procedure notes nothing.
//
// Thread-local, not shared: Windows calls a low-level hook's procedure on the thread
// that installed it, inside that thread's message loop, and the same thread's timer reads
// the mark. A thread-local pointer to that thread's own record needs no lock and no
// atomic, adds no process-wide mutable state, and gives each hook thread its own.
class HookActivity {
 public:
  explicit HookActivity(HookWatchdog::Clock::time_point start);
  ~HookActivity();
  HookActivity(const HookActivity&) = delete;
  HookActivity& operator=(const HookActivity&) = delete;

  HookWatchdog::Clock::time_point last_event() const { return last_event_; }

 private:
  friend LRESULT CALLBACK mouse_hook_proc(int, WPARAM, LPARAM) noexcept;
  HookWatchdog::Clock::time_point last_event_;
};

}  // namespace velmoor
