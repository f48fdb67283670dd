#pragma once
// The 32 x 32 window icon, 8-bit RGBA rows top to bottom; generated at build time
// from the same drawing as icons/32x32.png.
#include <array>
#include <cstdint>

namespace velmoor {

inline constexpr int window_icon_size = 32;
extern const std::array<std::uint8_t, window_icon_size * window_icon_size * 4> window_icon_rgba;

}  // namespace velmoor
