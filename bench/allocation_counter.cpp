#include "allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
namespace {
// The replaced allocation functions are global by nature; so is their count.
std::atomic<std::size_t>& counter() noexcept {
  static std::atomic<std::size_t> count{0};
  return count;
}

void* allocate(std::size_t size) {
  counter().fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

std::size_t allocations() noexcept { return counter().load(std::memory_order_relaxed); }
}  // namespace bench

void* operator new(std::size_t size) { return bench::allocate(size); }
void* operator new[](std::size_t size) { return bench::allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
