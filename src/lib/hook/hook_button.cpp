#include "hook_button.hpp"

namespace velmoor {
std::atomic<std::uint8_t> HOOK_BUTTON{0};
}  // namespace velmoor
