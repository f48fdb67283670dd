#pragma once
// A process-wide cell that is filled at most once and then only read.
// Filling publishes the whole value (release); testing sees it whole (acquire).
#include <atomic>
#include <memory>

namespace velmoor {

template <typename T>
class WriteOnce {
 public:
  WriteOnce() = default;
  WriteOnce(const WriteOnce&) = delete;
  WriteOnce& operator=(const WriteOnce&) = delete;
  // The value is never freed: detached threads may still read it while the
  // process runs its static destructors.
  ~WriteOnce() = default;

  // Gives false, and drops `value`, when the cell was already filled.
  bool fill(T value) {
    auto fresh = std::make_unique<T>(std::move(value));
    T* expected = nullptr;
    if (!ptr_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return false;
    fresh.release();
    return true;
  }

  // Nullptr while empty; otherwise the value, which never changes again.
  const T* get() const { return ptr_.load(std::memory_order_acquire); }

 private:
  std::atomic<T*> ptr_{nullptr};
};

}  // namespace velmoor
