#pragma once
// Accelerator text ("CommandOrControl+Shift+H") to a chord of modifiers and one key
// of our own key table. Pure: no display needed. Each backend maps a Key to its own
// codes (X key symbols in gtk/services/key_grab, virtual keys in win32/services/virtual_key).
#include <shell/expected.hpp>

#include <cstdint>
#include <string_view>

namespace shell::shortcut {

// The keys that type no character. F1 to F24 are consecutive.
enum class NamedKey : std::uint8_t {
  none,
  up, down, left, right,
  enter, tab, backspace, delete_key, insert, home, end, page_up, page_down, escape,
  print_screen, scroll_lock, pause,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
};

// One key of the table: a character key, by the code point it types unshifted (letters
// in lower case, Space is U+0020), or a named key.
struct Key {
  char32_t character = 0;             // 0 for a named key
  NamedKey named = NamedKey::none;    // none for a character key

  static constexpr Key of(char32_t c) { return Key{c, NamedKey::none}; }
  static constexpr Key of(NamedKey k) { return Key{0, k}; }
  // F1 to F24 by number; `n` must be in 1..24.
  static constexpr Key function(int n) {
    return of(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + n - 1));
  }
  friend bool operator==(const Key&, const Key&) = default;
};

enum Modifier : unsigned {
  control = 1u << 0,
  alt = 1u << 1,
  shift = 1u << 2,
  super = 1u << 3,
};

struct Accelerator {
  unsigned modifiers = 0;  // Modifier bits
  Key key;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Modifier names, case-insensitive: CommandOrControl (CmdOrCtrl), Control (Ctrl),
// Alt (Option), Shift, Super (Meta, Command, Cmd). Then exactly one key: a letter,
// a digit, any other single printable character, Space, Up, Down, Left, Right,
// F1 to F24, or a named key such as Enter, Tab, Escape, Home, PageUp, Plus, Comma.
// Gives the chord, or fails with the reason why the text is not an accelerator.
Expected<Accelerator> parse_accelerator(std::string_view text);

// F1 to F24: the keys a chord may use without a modifier, since no text is typed with them.
bool is_function_key(const Key& key);
bool is_function_key(const Accelerator& accelerator);
// F1 to F24's number, 0 for any other key.
int function_key_number(const Key& key);

// A platform's own bit for each Modifier.
struct ModifierBits {
  unsigned control, alt, shift, super;
};
// Modifier bits as the platform's.
unsigned to_platform(unsigned modifiers, const ModifierBits& bits);

}  // namespace shell::shortcut
