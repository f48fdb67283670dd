#include "hook_test_support.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

namespace hook_test {

bool RecordingCore::emit(std::string_view event, shell::Json payload) {
  std::lock_guard lock(mutex_);
  if (throw_) throw std::runtime_error("emission failed");
  events_.push_back({std::string(event), std::move(payload)});
  changed_.notify_all();
  return true;
}

std::vector<Emitted> RecordingCore::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

bool RecordingCore::wait_for(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return events_.size() >= n; });
}

void RecordingCore::throw_on_emit(bool on) {
  std::lock_guard lock(mutex_);
  throw_ = on;
}

void PassOnLog::record(const PassedOn& call) noexcept {
  std::lock_guard lock(mutex_);
  if (count_ == CAPACITY) {
    ++overflow_;
    return;
  }
  calls_[count_++] = call;
  changed_.notify_all();
}

std::vector<PassedOn> PassOnLog::take() {
  std::lock_guard lock(mutex_);
  std::vector<PassedOn> out(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(count_));
  count_ = 0;
  return out;
}

bool PassOnLog::wait_for(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return count_ >= n; });
}

std::size_t PassOnLog::overflowed() const {
  std::lock_guard lock(mutex_);
  return overflow_;
}

PassOnLog& pass_on_log() {
  static PassOnLog log;
  return log;
}

namespace {
std::atomic<std::size_t> allocation_count{0};
}

std::size_t allocations() { return allocation_count.load(); }

MSLLHOOKSTRUCT record_with(DWORD mouse_data) {
  MSLLHOOKSTRUCT record{};
  record.pt = {12, 34};
  record.mouseData = mouse_data;
  record.time = 1000;
  return record;
}

}  // namespace hook_test

// The pass-on of these test binaries: it records what the hook passed on.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
  hook_test::PassedOn call{hook, code, wparam, lparam, {}};
  if (lparam != 0) call.record = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
  hook_test::pass_on_log().record(call);
  return hook_test::PassOnLog::NEXT_RESULT;
}

// Counting allocator: every operator new of the test binary goes through here.
// (GCC takes the replaced pair for a mismatched one when it inlines across them.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  hook_test::allocation_count.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  hook_test::allocation_count.fetch_add(1);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
