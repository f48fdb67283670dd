#pragma once
#include <string_view>

namespace velmoor {

inline constexpr int fatal_exit_status = 101;

// Writes `message` as one line on standard error and ends the process at once
// with status 101. No destructor runs: nothing is left to save.
[[noreturn]] void fatal(std::string_view message);

}  // namespace velmoor
