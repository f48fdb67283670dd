#pragma once
// Windows: the low-level mouse hook's procedure, what it reads from the records Windows
// gives it, and the mark of its activity that the hook thread's watchdog reads.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "hook_watchdog.hpp"
#include "side_button.hpp"

#include <optional>

namespace velmoor {

// The side-button event of one call of the hook: WM_XBUTTONDOWN and WM_XBUTTONUP with a
// hook code of 0 or more, the button in the low-order byte of mouseData's high-order
// word (XBUTTON1 back, XBUTTON2 forward). Nothing for any other call.
std::optional<SideButtonEvent> side_button_event(int code, WPARAM message, const MSLLHOOKSTRUCT& record) noexcept;

// Windows' LowLevelMouseProc: hands side-button events to on_side_button and passes
// every event on. Allocates nothing and takes no lock unless on_side_button reports. On
// a thread with a HookActivity in place it notes the moment of every event there.
LRESULT CALLBACK mouse_hook_proc(int code, WPARAM wparam, LPARAM lparam) noexcept;

// When the hook procedure last ran on the thread that serves the hook, for that thread's
// watchdog. In place for the life of this object, on the thread that made it (one at a
// time); elsewhere the procedure notes nothing.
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
