#pragma once
// A chord's key, from the accelerator's key table, as the Windows virtual-key code that
// RegisterHotKey takes.
#include "../../services/accelerator.hpp"

#include <optional>

namespace shell::win32 {

// Letters, digits, Space, F1 to F24 and the named keys map by table; other characters
// through the current keyboard layout. Nothing when no key of it types the character.
std::optional<unsigned> virtual_key_for(const shortcut::Key& key);

}  // namespace shell::win32
