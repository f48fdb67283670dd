#include "units.hpp"

#include <cmath>

namespace shell::window {

double to_logical(double length, Unit unit, double scale) { return unit == Unit::physical ? length / scale : length; }

int to_physical(double logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

Size to_physical(LogicalSize logical, double scale) {
  return {to_physical(logical.width, scale), to_physical(logical.height, scale)};
}

LogicalSize to_logical(Size physical, double scale) {
  return {to_logical(physical.width, Unit::physical, scale), to_logical(physical.height, Unit::physical, scale)};
}

}  // namespace shell::window
