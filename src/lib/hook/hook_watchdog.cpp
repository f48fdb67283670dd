#include "hook_watchdog.hpp"

#include <algorithm>
#include <utility>

namespace velmoor {

HookWatchdog::HookWatchdog(Clock::duration quiet, Clock::duration longest)
    : quiet_(quiet), longest_(std::max(quiet, longest)), wait_(quiet) {}

bool HookWatchdog::reinstall_due(Clock::time_point now, Clock::time_point last_event, Cursor cursor) {
  const std::optional<Clock::time_point> previous = std::exchange(previous_look_, now);
  const bool moved = cursor != std::exchange(previous_cursor_, cursor);
  if (!previous) return false;  // the first look: nothing to compare with
  if (last_event > *previous) {  // the procedure ran since the last look: the hook is in place
    silent_since_.reset();
    wait_ = quiet_;
    return false;
  }
  if (!moved) return false;
  if (!silent_since_) silent_since_ = previous;
  if (now - *silent_since_ < wait_) return false;
  silent_since_.reset();
  wait_ = std::min(wait_ * 2, longest_);
  return true;
}

}  // namespace velmoor
