#include "set_mouse_hook_button.hpp"

#include "hook_button.hpp"

#include <shell/args.hpp>

#include <cstdint>

namespace velmoor {

namespace {

constexpr std::string_view BUTTON_ARG = "button";

}  // namespace

shell::InvokeResult set_mouse_hook_button(const shell::Json& args) {
  // Only a whole number as written (2, not 2.0), from 0 to 255.
  const auto button = shell::args::Reader(args, SET_MOUSE_HOOK_BUTTON)
                          .integer<std::uint8_t>(BUTTON_ARG, shell::args::WholeFloats::refused);
  if (!button) return shell::Unexpected(button.error());
  HOOK_BUTTON.store(*button, std::memory_order_relaxed);
  return shell::InvokeResult::ok();
}

std::optional<shell::InvokeResult> hook_command(std::string_view command, const shell::Json& args) {
  if (command != SET_MOUSE_HOOK_BUTTON) return std::nullopt;
  return set_mouse_hook_button(args);
}

}  // namespace velmoor
