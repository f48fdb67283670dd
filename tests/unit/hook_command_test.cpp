// The command set_mouse_hook_button: which `button` values it takes, and that a
// rejected call leaves HOOK_BUTTON as it was.
#include "hook/hook_button.hpp"
#include "hook/set_mouse_hook_button.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Case {
  const char* args;  // JSON text, as the page's message carries it
  std::optional<int> stored;  // nothing: rejected
};

const Case CASES[] = {
    {R"({"button":0})", 0},
    {R"({"button":1})", 1},
    {R"({"button":2})", 2},
    {R"({"button":7})", 7},
    {R"({"button":255})", 255},
    {R"({"button":256})", std::nullopt},
    {R"({"button":-1})", std::nullopt},
    {R"({"button":1.5})", std::nullopt},
    {R"({"button":1.0})", std::nullopt},
    {R"({"button":1e0})", std::nullopt},
    {R"({"button":18446744073709551617})", std::nullopt},
    {R"({"button":"1"})", std::nullopt},
    {R"({"button":true})", std::nullopt},
    {R"({"button":null})", std::nullopt},
    {R"({"button":[1]})", std::nullopt},
    {R"({"button":{"value":1}})", std::nullopt},
    {R"({})", std::nullopt},
    {R"({"Button":1})", std::nullopt},
};

TEST(SetMouseHookButton, AcceptsOnlyWholeNumbersFrom0To255) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.args);
    velmoor::HOOK_BUTTON.store(42);
    const auto result = velmoor::set_mouse_hook_button(shell::Json::parse(c.args));
    if (c.stored) {
      ASSERT_TRUE(result.is_ok()) << result.error().message;
      EXPECT_EQ(result.value(), nullptr);
      EXPECT_EQ(velmoor::HOOK_BUTTON.load(), *c.stored);
    } else {
      ASSERT_FALSE(result.is_ok());
      EXPECT_EQ(result.error().kind, shell::InvokeError::Kind::invalid_args);
      EXPECT_NE(result.error().message.find("`button`"), std::string::npos) << result.error().message;
      EXPECT_NE(result.error().message.find("`set_mouse_hook_button`"), std::string::npos) << result.error().message;
      EXPECT_EQ(velmoor::HOOK_BUTTON.load(), 42) << "a rejected call changed the button";
    }
  }
}

TEST(SetMouseHookButton, ValuesBuiltInCodeAreReadLikeParsedOnes) {
  velmoor::HOOK_BUTTON.store(0);
  EXPECT_TRUE(velmoor::set_mouse_hook_button({{"button", 2}}).is_ok());  // a signed integer
  EXPECT_EQ(velmoor::HOOK_BUTTON.load(), 2);
  EXPECT_FALSE(velmoor::set_mouse_hook_button({{"button", -3}}).is_ok());
  EXPECT_FALSE(velmoor::set_mouse_hook_button({{"button", 2.0}}).is_ok());
  EXPECT_FALSE(velmoor::set_mouse_hook_button(shell::Json::array({1})).is_ok());
  EXPECT_EQ(velmoor::HOOK_BUTTON.load(), 2);
}

TEST(HookCommand, AnswersItsOwnNameExactlyAndNothingElse) {
  velmoor::HOOK_BUTTON.store(0);
  const shell::Json args = {{"button", 1}};
  for (const char* other : {"set_mouse_hook_butto", "set_mouse_hook_button ", "Set_mouse_hook_button",
                            "set_mouse_hook_buttons", "", "event.listen"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(velmoor::hook_command(other, args).has_value());
  }
  EXPECT_EQ(velmoor::HOOK_BUTTON.load(), 0);
  const auto answer = velmoor::hook_command("set_mouse_hook_button", args);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->is_ok());
  EXPECT_EQ(velmoor::HOOK_BUTTON.load(), 1);
}

}  // namespace
