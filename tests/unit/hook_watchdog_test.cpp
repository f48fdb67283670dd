// When the hook is installed again, on a clock the test moves by hand: the cursor
// moving with no event for the quiet time, and what does not count as quiet.
#include "hook/hook_watchdog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using velmoor::HookWatchdog;
using Clock = HookWatchdog::Clock;

// One look of the watchdog, every 500 ms: is an event seen since the last look, and has
// the cursor moved.
struct Look {
  bool event;
  bool moved;
};

// Runs the looks on a fake clock; gives the looks (by number, from 0) that said to
// install the hook again.
std::vector<int> reinstalls(const std::vector<Look>& looks, Clock::duration longest = 60s) {
  HookWatchdog watchdog(3s, longest);
  Clock::time_point now{};
  Clock::time_point last_event = now;
  HookWatchdog::Cursor cursor{100, 100};
  std::vector<int> due;
  for (int i = 0; i < static_cast<int>(looks.size()); ++i) {
    now += 500ms;
    if (looks[i].event) last_event = now - 100ms;
    if (looks[i].moved) cursor.x += 7;
    if (watchdog.reinstall_due(now, last_event, cursor)) due.push_back(i);
  }
  return due;
}

std::vector<Look> repeat(Look look, int times) { return std::vector<Look>(static_cast<std::size_t>(times), look); }

std::vector<Look> operator+(std::vector<Look> a, const std::vector<Look>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr Look silent_move{false, true};
constexpr Look moving{true, true};
constexpr Look at_rest{false, false};

TEST(HookWatchdog, InstallsAgainAfterTheCursorMovedWithoutAnEventForTheQuietTime) {
  struct Case {
    const char* what;
    std::vector<Look> looks;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      // The first look only notes the cursor; six more silent moves span 3 s.
      {"moving with no event", repeat(silent_move, 8), {6}},
      {"moving with events", repeat(moving, 20), {}},
      {"at rest with no event", repeat(at_rest, 20), {}},
      {"one event in the silence starts the count again", repeat(silent_move, 5) + repeat(moving, 1) + repeat(silent_move, 7),
       {11}},
      // Rests in between neither clear nor end the suspicion.
      {"moves and rests with no event", repeat(silent_move, 3) + repeat(at_rest, 10) + repeat(silent_move, 1), {13}},
      {"the cursor at rest after the silence began", repeat(silent_move, 2) + repeat(at_rest, 20), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reinstalls(c.looks), c.expected);
  }
}

// A hook that stays silent after being installed again (the mouse over an elevated
// window) is installed again after 6 s, 12 s, ... up to the longest wait; events
// bring the wait back to 3 s.
TEST(HookWatchdog, WaitsTwiceAsLongAfterAReinstallThatBroughtNoEvent) {
  EXPECT_EQ(reinstalls(repeat(silent_move, 60)), (std::vector<int>{6, 18, 42}));
  EXPECT_EQ(reinstalls(repeat(silent_move, 60), 8s), (std::vector<int>{6, 18, 34, 50}));
  EXPECT_EQ(reinstalls(repeat(silent_move, 8) + repeat(moving, 1) + repeat(silent_move, 7)), (std::vector<int>{6, 14}));
}

// An event at the very moment of a look belongs to that look's interval, not to the next.
TEST(HookWatchdog, AnEventAtTheLookItselfIsNotSeenTwice) {
  HookWatchdog watchdog(1s, 1s);
  const Clock::time_point start{};
  EXPECT_FALSE(watchdog.reinstall_due(start, start, {0, 0}));
  EXPECT_FALSE(watchdog.reinstall_due(start + 500ms, start + 500ms, {1, 0}));  // an event: alive
  EXPECT_FALSE(watchdog.reinstall_due(start + 1000ms, start + 500ms, {2, 0}));
  EXPECT_TRUE(watchdog.reinstall_due(start + 1500ms, start + 500ms, {3, 0}));
}

}  // namespace
