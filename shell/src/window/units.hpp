#pragma once
// Logical and physical pixels. The page gives sizes and positions in either unit;
// the shared rules keep whole logical pixels; a backend takes physical ones.
#include "native_window.hpp"

namespace shell::window {

enum class Unit { physical, logical };

// Sizes and positions beyond this are not X11 window coordinates.
inline constexpr int coordinate_limit = 32767;

// A length the page gave in `unit`, as whole logical pixels: a physical length is
// divided by the scale factor first. Halves round away from zero.
int to_logical(double length, Unit unit, double scale);

// Whole logical pixels as physical ones, rounded the same way. Exact for the whole
// scale factors of GTK; a fractional scale (1.25, 1.5) may round.
int to_physical(int logical, double scale);
Size to_physical(Size logical, double scale);
Point to_physical(Point logical, double scale);

// A backend's physical size in logical pixels.
Size to_logical(Size physical, double scale);

}  // namespace shell::window
