#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmoor {

void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(fatal_exit_status);
}

}  // namespace velmoor
