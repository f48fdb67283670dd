#pragma once
// Whether a low-level mouse hook has gone quiet. Windows removes a hook whose procedure
// overran the system's hook timeout, and tells no one; a game keeping the processors
// busy makes that likely. The sign: the cursor moves while no event reaches the
// procedure. This is the rule alone: it is given the times and cursor positions and
// reads no clock.
#include <chrono>
#include <optional>

namespace velmoor {

class HookWatchdog {
 public:
  using Clock = std::chrono::steady_clock;
  struct Cursor {
    long x = 0;
    long y = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };

  // `quiet`: how long the cursor must be seen moving without an event before the hook
  // is installed again; `longest`: how long that wait may grow (below).
  HookWatchdog(Clock::duration quiet, Clock::duration longest);

  // One look at `now`: when the procedure last ran and where the cursor is. True when
  // the hook should be installed again: between looks spanning at least the wait, the
  // cursor moved and no event came. A mouse at rest says nothing either way; any event
  // clears the suspicion. Each reinstall that events do not follow doubles the wait, up
  // to `longest`: the mouse over a window of a program with higher rights (a game run as
  // administrator) is hidden from the hook, and installing it again cannot help there.
  bool reinstall_due(Clock::time_point now, Clock::time_point last_event, Cursor cursor);

 private:
  Clock::duration quiet_, longest_, wait_;
  std::optional<Clock::time_point> previous_look_;
  Cursor previous_cursor_;
  std::optional<Clock::time_point> silent_since_;  // the look after which the cursor moved and no event came
};

}  // namespace velmoor
