#pragma once
// A joined thread with a stack of a chosen size (std::thread cannot set one).
#include <cstddef>
#include <functional>

namespace velmoor {

inline constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

// Runs `body` on a new thread with `stack_bytes` of stack, named `name` (at most
// 15 characters), and waits until it has ended. False when the thread cannot be
// created; `body` then never runs. An exception escaping `body` is swallowed:
// the caller learns of failure through what `body` leaves behind.
bool run_on_stack_thread(std::size_t stack_bytes, const char* name, std::function<void()> body);

}  // namespace velmoor
