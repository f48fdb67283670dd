#pragma once
// The application icon: drawn here at any size, and written as PNG, ICO and ICNS.
#include <cstdint>
#include <string>
#include <vector>

namespace icon_gen {

// size × size pixels of 8-bit RGBA, rows top to bottom.
std::vector<std::uint8_t> draw(int size);

// A PNG of 8-bit RGBA pixels (colour type 6), every row unfiltered.
std::vector<std::uint8_t> encode_png(int size, const std::vector<std::uint8_t>& rgba);

// An ICO whose images are PNGs, in the order given.
std::vector<std::uint8_t> encode_ico(const std::vector<int>& sizes);

// An ICNS with PNG images at 16, 32, 64, 128, 256 and 512 pixels.
std::vector<std::uint8_t> encode_icns();

// A C++ source defining `<ns>::window_icon_rgba` (size × size × 4 bytes).
std::string rgba_source(int size, const std::vector<std::uint8_t>& rgba, const std::string& ns);

}  // namespace icon_gen
