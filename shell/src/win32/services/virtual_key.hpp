#pragma once
// A chord's key, given as an X key symbol by the shared accelerator parser, as the
// Windows virtual-key code that RegisterHotKey takes.
#include <cstdint>
#include <optional>

namespace shell::win32 {

// Letters, digits, F1 to F24 and the named keys map by table; other characters
// through the current keyboard layout. Nothing when no key of it gives the symbol.
std::optional<unsigned> virtual_key_for(std::uint32_t keysym);

}  // namespace shell::win32
