#pragma once
// The side button the mouse hook reports: 0 none, 1 back (XBUTTON1), 2 forward
// (XBUTTON2); other values are kept but never match a press. Relaxed loads and
// stores only: nothing else is published through it.
#include <atomic>
#include <cstdint>

namespace velmoor {
extern std::atomic<std::uint8_t> HOOK_BUTTON;
}  // namespace velmoor
