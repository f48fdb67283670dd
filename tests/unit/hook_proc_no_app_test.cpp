// The side-button rule before the application handle is filled: a matching press is
// reported to no one and allocates nothing.
#include "app_handle_cell.hpp"
#include "hook/hook_button.hpp"
#include "hook/side_button.hpp"
#include "hook_test_support.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SideButtonRuleWithoutApplication, AMatchingPressAllocatesNothing) {
  ASSERT_EQ(velmoor::APP_HANDLE.get(), nullptr);
  for (const auto button : {velmoor::SideButton::back, velmoor::SideButton::forward}) {
    velmoor::HOOK_BUTTON.store(static_cast<std::uint8_t>(button));
    const std::size_t before = hook_test::allocations();
    velmoor::on_side_button({button, true});
    EXPECT_EQ(hook_test::allocations(), before);
  }
  EXPECT_EQ(velmoor::APP_HANDLE.get(), nullptr);
}

}  // namespace
