#pragma once
// Accelerator text ("CommandOrControl+Shift+H") to a chord of modifiers and one
// X key symbol. Pure: no display needed.
#include <shell/expected.hpp>

#include <cstdint>
#include <string_view>

namespace shell::shortcut {

enum Modifier : unsigned {
  control = 1u << 0,
  alt = 1u << 1,
  shift = 1u << 2,
  super = 1u << 3,
};

struct Accelerator {
  unsigned modifiers = 0;  // Modifier bits
  std::uint32_t keysym = 0;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Modifier names, case-insensitive: CommandOrControl (CmdOrCtrl), Control (Ctrl),
// Alt (Option), Shift, Super (Meta, Command, Cmd). Then exactly one key: a letter,
// a digit, any other single printable character, Space, Up, Down, Left, Right,
// F1 to F24, or a named key such as Enter, Tab, Escape, Home, PageUp, Plus, Comma.
// Gives the chord, or fails with the reason why the text is not an accelerator.
Expected<Accelerator> parse_accelerator(std::string_view text);

// F1 to F24: the keys a chord may use without a modifier, since no text is typed with them.
bool is_function_key(const Accelerator& accelerator);

// A platform's own bit for each Modifier.
struct ModifierBits {
  unsigned control, alt, shift, super;
};
// Modifier bits as the platform's.
unsigned to_platform(unsigned modifiers, const ModifierBits& bits);

}  // namespace shell::shortcut
