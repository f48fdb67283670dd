#pragma once
// The host's command `set_mouse_hook_button`: chooses the side button the mouse hook
// reports (argument `button`, a whole JSON number from 0 to 255; answer null).
#include <shell/invoke.hpp>

#include <optional>
#include <string_view>

namespace velmoor {

inline constexpr std::string_view SET_MOUSE_HOOK_BUTTON = "set_mouse_hook_button";

// Stores the button into HOOK_BUTTON before answering; a rejected call leaves it as it was.
shell::InvokeResult set_mouse_hook_button(const shell::Json& args);

// The hook's entry in the host command table: nothing for any name but
// "set_mouse_hook_button" (compared exactly).
std::optional<shell::InvokeResult> hook_command(std::string_view command, const shell::Json& args);

}  // namespace velmoor
