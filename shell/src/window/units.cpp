#include "units.hpp"

#include <cmath>

namespace shell::window {

int to_logical(double length, Unit unit, double scale) {
  return static_cast<int>(std::lround(unit == Unit::physical ? length / scale : length));
}

int to_physical(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

Size to_physical(Size logical, double scale) {
  return {to_physical(logical.width, scale), to_physical(logical.height, scale)};
}

Point to_physical(Point logical, double scale) { return {to_physical(logical.x, scale), to_physical(logical.y, scale)}; }

Size to_logical(Size physical, double scale) {
  return {to_logical(physical.width, Unit::physical, scale), to_logical(physical.height, Unit::physical, scale)};
}

}  // namespace shell::window
