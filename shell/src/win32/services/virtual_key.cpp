#include "virtual_key.hpp"

#include <windows.h>

#include <utility>

namespace shell::win32 {

std::optional<unsigned> virtual_key_for(const shortcut::Key& key) {
  using shortcut::NamedKey;
  if (const int n = shortcut::function_key_number(key)) return static_cast<unsigned>(VK_F1 + (n - 1));
  if (key.named != NamedKey::none) {
    static constexpr std::pair<NamedKey, unsigned> named[] = {
        {NamedKey::up, VK_UP},           {NamedKey::down, VK_DOWN},           {NamedKey::left, VK_LEFT},
        {NamedKey::right, VK_RIGHT},     {NamedKey::enter, VK_RETURN},        {NamedKey::tab, VK_TAB},
        {NamedKey::backspace, VK_BACK},  {NamedKey::delete_key, VK_DELETE},   {NamedKey::insert, VK_INSERT},
        {NamedKey::home, VK_HOME},       {NamedKey::end, VK_END},             {NamedKey::page_up, VK_PRIOR},
        {NamedKey::page_down, VK_NEXT},  {NamedKey::escape, VK_ESCAPE},       {NamedKey::print_screen, VK_SNAPSHOT},
        {NamedKey::scroll_lock, VK_SCROLL}, {NamedKey::pause, VK_PAUSE},
    };
    for (const auto& [name, vk] : named)
      if (name == key.named) return vk;
    return std::nullopt;
  }
  const char32_t c = key.character;
  if (c >= U'a' && c <= U'z') return static_cast<unsigned>('A' + (c - U'a'));
  if (c >= U'0' && c <= U'9') return static_cast<unsigned>('0' + (c - U'0'));
  if (c == U' ') return VK_SPACE;
  if (c == 0 || c > 0xFFFF) return std::nullopt;
  const SHORT scan = VkKeyScanW(static_cast<wchar_t>(c));
  if (scan == -1) return std::nullopt;
  return static_cast<unsigned>(scan & 0xFF);  // the key itself; the chord names its own modifiers
}

}  // namespace shell::win32
