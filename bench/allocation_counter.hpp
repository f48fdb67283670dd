#pragma once
// How many times operator new ran in this process: the benchmark binary replaces
// the global allocation functions to count them.
#include <cstddef>

namespace bench {
std::size_t allocations() noexcept;
}  // namespace bench
