#pragma once
// Shared fixtures of the hook's tests: a recording application core, the record of
// what reached the pass-on (CallNextHookEx is replaced in these test binaries), and
// a count of allocations.
#include "hook/win32_layer.hpp"

#include <shell/app_handle.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hook_test {

struct Emitted {
  std::string event;
  shell::Json payload;
  bool operator==(const Emitted&) const = default;
};

// What the application would deliver to the page.
class RecordingCore : public shell::detail::AppCore {
 public:
  bool emit(std::string_view event, shell::Json payload) override;
  std::vector<Emitted> take();
  // Waits until at least `n` events were recorded.
  bool wait_for(std::size_t n, std::chrono::milliseconds timeout);
  // Makes later emissions throw, as a broken application might.
  void throw_on_emit(bool on);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Emitted> events_;
  bool throw_ = false;
};

// One call of the pass-on, with the record copied when the message has one.
struct PassedOn {
  HHOOK hook;
  int code;
  WPARAM wparam;
  LPARAM lparam;
  MSLLHOOKSTRUCT record;
};

// Calls of CallNextHookEx since the last take(). Recording allocates nothing.
class PassOnLog {
 public:
  static constexpr LRESULT NEXT_RESULT = 0x5A17;  // what the stand-in gives
  static constexpr std::size_t CAPACITY = 64;

  void record(const PassedOn& call) noexcept;
  std::vector<PassedOn> take();
  bool wait_for(std::size_t n, std::chrono::milliseconds timeout);
  std::size_t overflowed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::array<PassedOn, CAPACITY> calls_{};
  std::size_t count_ = 0;
  std::size_t overflow_ = 0;
};

PassOnLog& pass_on_log();

// Allocations through operator new in this process so far.
std::size_t allocations();

// A low-level record whose mouseData is `mouse_data`.
MSLLHOOKSTRUCT record_with(DWORD mouse_data);

}  // namespace hook_test
