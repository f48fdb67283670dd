// Arbitrary JSON text as the arguments of `set_mouse_hook_button`, through the
// hook's entry of the program's command table, as the router calls it.
//
// Properties: a call is accepted exactly when `button` is written as a whole
// number from 0 to 255 with digits only (no sign, fraction or exponent), and then
// HOOK_BUTTON holds it; a refused call names the argument and the command and
// leaves HOOK_BUTTON as it was.
#include "fuzz_check.hpp"

#include <hook/hook_button.hpp>
#include <hook/set_mouse_hook_button.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using shell::Json;

// Whether the text of a JSON number is digits only and at most 255.
bool plain_byte(const std::string& text) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return std::stoi(text) <= 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json args = Json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (args.is_discarded()) return 0;

  // A value that no call of this input can store, so a wrong store shows.
  const std::uint8_t before = args.is_object() && args.contains("button") && args["button"] == 7 ? 9 : 7;
  velmoor::HOOK_BUTTON.store(before);
  const auto answer = velmoor::hook_command("set_mouse_hook_button", args);
  FUZZ_CHECK(answer.has_value(), "the command table did not take its own command");

  const Json* button = args.is_object() && args.contains("button") ? &args["button"] : nullptr;
  // The number as the page would have written it; a float dumps with "." or "e".
  const bool acceptable = button != nullptr && button->is_number() && plain_byte(button->dump());
  if (acceptable) {
    FUZZ_CHECK(answer->is_ok() && answer->value().is_null(), "a whole number from 0 to 255 was refused");
    FUZZ_CHECK(velmoor::HOOK_BUTTON.load() == std::stoi(button->dump()), "HOOK_BUTTON does not hold the button");
  } else {
    FUZZ_CHECK(!answer->is_ok(), "a bad button was accepted");
    FUZZ_CHECK(answer->error().kind == shell::InvokeError::Kind::invalid_args, "a bad button is not an argument error");
    FUZZ_CHECK(answer->error().message.starts_with("invalid args `button` for command `set_mouse_hook_button`: "),
               "the argument error does not name the argument and the command");
    FUZZ_CHECK(velmoor::HOOK_BUTTON.load() == before, "a refused call changed HOOK_BUTTON");
  }
  return 0;
}
