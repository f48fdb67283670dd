// The hook procedure before the application handle is filled: a matching press is
// passed on and reported to no one.
#include "app_handle_cell.hpp"
#include "hook/hook_button.hpp"
#include "hook/mouse_hook_proc.hpp"
#include "hook_test_support.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MouseHookProcWithoutApplication, PassesAMatchingPressOnAndAllocatesNothing) {
  ASSERT_EQ(velmoor::APP_HANDLE.get(), nullptr);
  hook_test::pass_on_log().take();
  for (const std::uint8_t button : {1, 2}) {
    velmoor::HOOK_BUTTON.store(button);
    MSLLHOOKSTRUCT record = hook_test::record_with(static_cast<DWORD>(button) << 16);
    const auto lparam = reinterpret_cast<LPARAM>(&record);
    const std::size_t before = hook_test::allocations();
    EXPECT_EQ(velmoor::mouse_hook_proc(0, WM_XBUTTONDOWN, lparam), hook_test::PassOnLog::NEXT_RESULT);
    EXPECT_EQ(hook_test::allocations(), before);
    const auto calls = hook_test::pass_on_log().take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 0);
    EXPECT_EQ(calls[0].wparam, WM_XBUTTONDOWN);
    EXPECT_EQ(calls[0].lparam, lparam);
  }
  EXPECT_EQ(velmoor::APP_HANDLE.get(), nullptr);
}

}  // namespace
