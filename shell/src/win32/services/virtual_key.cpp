#include "virtual_key.hpp"

#include <X11/keysym.h>
#include <windows.h>

#include <utility>

namespace shell::win32 {

std::optional<unsigned> virtual_key_for(std::uint32_t keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<unsigned>('A' + (keysym - XK_a));
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<unsigned>('0' + (keysym - XK_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<unsigned>(VK_F1 + (keysym - XK_F1));
  static constexpr std::pair<std::uint32_t, unsigned> named[] = {
      {XK_space, VK_SPACE},   {XK_Up, VK_UP},         {XK_Down, VK_DOWN},       {XK_Left, VK_LEFT},
      {XK_Right, VK_RIGHT},   {XK_Return, VK_RETURN}, {XK_Tab, VK_TAB},         {XK_BackSpace, VK_BACK},
      {XK_Delete, VK_DELETE}, {XK_Insert, VK_INSERT}, {XK_Home, VK_HOME},       {XK_End, VK_END},
      {XK_Prior, VK_PRIOR},   {XK_Next, VK_NEXT},     {XK_Escape, VK_ESCAPE},   {XK_Print, VK_SNAPSHOT},
      {XK_Scroll_Lock, VK_SCROLL}, {XK_Pause, VK_PAUSE},
  };
  for (const auto& [sym, vk] : named)
    if (sym == keysym) return vk;
  // Latin-1 symbols are their characters; Unicode symbols carry theirs above 0x01000000.
  std::uint32_t character = keysym < 0x100 ? keysym : (keysym & 0xFF000000u) == 0x01000000u ? keysym & 0xFFFFFFu : 0;
  if (character == 0 || character > 0xFFFF) return std::nullopt;
  const SHORT scan = VkKeyScanW(static_cast<wchar_t>(character));
  if (scan == -1) return std::nullopt;
  return static_cast<unsigned>(scan & 0xFF);  // the key itself; the chord names its own modifiers
}

}  // namespace shell::win32
