#include "set_mouse_hook_button.hpp"

#include "hook_button.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

namespace velmoor {

namespace {

constexpr std::string_view BUTTON_ARG = "button";

// The button, or why the value is not a whole number from 0 to 255.
std::variant<std::uint8_t, std::string> read_button(const shell::Json& args) {
  if (!args.is_object()) return std::string("the arguments are not an object");
  const auto it = args.find(BUTTON_ARG);
  if (it == args.end()) return std::string("missing");
  const shell::Json& v = *it;
  constexpr auto max = std::numeric_limits<std::uint8_t>::max();
  // Whole numbers written without a fraction or exponent are integers to the JSON
  // reader (unsigned when not negative); values built in C++ may be signed.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > max) return "expected an integer from 0 to 255, got " + v.dump();
    return static_cast<std::uint8_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < 0 || n > max) return "expected an integer from 0 to 255, got " + v.dump();
    return static_cast<std::uint8_t>(n);
  }
  if (v.is_number_float()) return "expected an integer from 0 to 255, got the floating-point number " + v.dump();
  return std::string("expected an integer from 0 to 255, got ") + v.type_name();
}

}  // namespace

shell::InvokeResult set_mouse_hook_button(const shell::Json& args) {
  auto button = read_button(args);
  if (const auto* reason = std::get_if<std::string>(&button))
    return shell::InvokeResult::error(shell::InvokeError::invalid_args(SET_MOUSE_HOOK_BUTTON, BUTTON_ARG, *reason));
  HOOK_BUTTON.store(std::get<std::uint8_t>(button), std::memory_order_relaxed);
  return shell::InvokeResult::ok();
}

std::optional<shell::InvokeResult> hook_command(std::string_view command, const shell::Json& args) {
  if (command != SET_MOUSE_HOOK_BUTTON) return std::nullopt;
  return set_mouse_hook_button(args);
}

}  // namespace velmoor
