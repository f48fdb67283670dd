// The hook procedure against every kind of mouse event, with the application handle
// filled (the cell is write-once: the empty case has its own binary).
#include "app_handle_cell.hpp"
#include "hook/hook_button.hpp"
#include "hook/mouse_hook_proc.hpp"
#include "hook/set_mouse_hook_button.hpp"
#include "hook_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

namespace {

using hook_test::Emitted;
using hook_test::PassOnLog;
using hook_test::pass_on_log;

hook_test::RecordingCore& core() {
  static const auto recording = [] {
    auto c = std::make_shared<hook_test::RecordingCore>();
    velmoor::APP_HANDLE.fill(shell::AppHandle(c));
    return c;
  }();
  return *recording;
}

constexpr DWORD high_word(std::uint16_t w) { return static_cast<DWORD>(w) << 16; }

struct MouseEvent {
  const char* name;
  int code;
  WPARAM message;
  DWORD mouse_data;
};

// The high words are chosen so that a procedure that looked at the byte alone, and
// not at the message and hook code, would report them.
constexpr std::array<MouseEvent, 11> EVENTS{{
    {"back press", 0, WM_XBUTTONDOWN, high_word(XBUTTON1)},
    {"forward press", 0, WM_XBUTTONDOWN, high_word(XBUTTON2)},
    {"back press, other bits set", 0, WM_XBUTTONDOWN, high_word(0x0701) | 0x0078},
    {"back release", 0, WM_XBUTTONUP, high_word(XBUTTON1)},
    {"forward release", 0, WM_XBUTTONUP, high_word(XBUTTON2)},
    {"move", 0, WM_MOUSEMOVE, 0},
    {"wheel", 0, WM_MOUSEWHEEL, high_word(1)},
    {"horizontal wheel", 0, WM_MOUSEHWHEEL, high_word(2)},
    {"left press", 0, WM_LBUTTONDOWN, high_word(1)},
    {"back press, negative hook code", -1, WM_XBUTTONDOWN, high_word(XBUTTON1)},
    {"forward press, negative hook code", -1, WM_XBUTTONDOWN, high_word(XBUTTON2)},
}};

// For each HOOK_BUTTON value, the payload each event above gives (0: no event).
const std::map<std::uint8_t, std::array<int, EVENTS.size()>> EXPECTED{
    {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST(MouseHookProc, ReportsOnlyPressesOfTheWatchedButtonAndPassesEverythingOn) {
  core();
  for (const auto& [watched, payloads] : EXPECTED) {
    for (std::size_t i = 0; i < EVENTS.size(); ++i) {
      const MouseEvent& e = EVENTS[i];
      SCOPED_TRACE(testing::Message() << "HOOK_BUTTON " << int(watched) << ", " << e.name);
      velmoor::HOOK_BUTTON.store(watched);
      core().take();
      pass_on_log().take();
      MSLLHOOKSTRUCT record = hook_test::record_with(e.mouse_data);
      const MSLLHOOKSTRUCT before = record;
      const auto lparam = reinterpret_cast<LPARAM>(&record);

      const std::size_t allocations_before = hook_test::allocations();
      const LRESULT result = velmoor::mouse_hook_proc(e.code, e.message, lparam);
      const std::size_t allocated = hook_test::allocations() - allocations_before;

      EXPECT_EQ(result, PassOnLog::NEXT_RESULT);
      const auto calls = pass_on_log().take();
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].hook, nullptr);
      EXPECT_EQ(calls[0].code, e.code);
      EXPECT_EQ(calls[0].wparam, e.message);
      EXPECT_EQ(calls[0].lparam, lparam);
      EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "the record was changed";

      const auto events = core().take();
      if (payloads[i] == 0) {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(allocated, 0u) << "a non-matching event allocated";
      } else {
        EXPECT_EQ(events, (std::vector<Emitted>{{"mouse-side-button", payloads[i]}}));
      }
    }
  }
}

TEST(MouseHookProc, EveryPressGivesItsOwnEvent) {
  core().take();
  velmoor::HOOK_BUTTON.store(2);
  MSLLHOOKSTRUCT record = hook_test::record_with(high_word(XBUTTON2));
  for (int i = 0; i < 2; ++i) velmoor::mouse_hook_proc(0, WM_XBUTTONDOWN, reinterpret_cast<LPARAM>(&record));
  EXPECT_EQ(core().take(), (std::vector<Emitted>{{"mouse-side-button", 2}, {"mouse-side-button", 2}}));
  pass_on_log().take();
}

TEST(MouseHookProc, AFailingEmissionStaysInsideAndThePressIsPassedOn) {
  core().take();
  pass_on_log().take();
  velmoor::HOOK_BUTTON.store(1);
  core().throw_on_emit(true);
  MSLLHOOKSTRUCT record = hook_test::record_with(high_word(XBUTTON1));
  const LRESULT result = velmoor::mouse_hook_proc(0, WM_XBUTTONDOWN, reinterpret_cast<LPARAM>(&record));
  core().throw_on_emit(false);
  EXPECT_EQ(result, PassOnLog::NEXT_RESULT);
  EXPECT_EQ(pass_on_log().take().size(), 1u);
  EXPECT_TRUE(core().take().empty());
}

TEST(MouseHookProc, FollowsTheCommandsChoice) {
  core().take();
  pass_on_log().take();
  MSLLHOOKSTRUCT back = hook_test::record_with(high_word(XBUTTON1));
  const auto press_back = [&] { velmoor::mouse_hook_proc(0, WM_XBUTTONDOWN, reinterpret_cast<LPARAM>(&back)); };

  ASSERT_TRUE(velmoor::set_mouse_hook_button({{"button", 1}}).is_ok());
  press_back();
  EXPECT_EQ(core().take().size(), 1u);

  ASSERT_TRUE(velmoor::set_mouse_hook_button({{"button", 0}}).is_ok());
  press_back();
  EXPECT_TRUE(core().take().empty()) << "0 after 1 still reported the back button";

  ASSERT_TRUE(velmoor::set_mouse_hook_button({{"button", 7}}).is_ok());
  press_back();
  EXPECT_TRUE(core().take().empty());
  pass_on_log().take();
}

}  // namespace
