// Windows: a low-level mouse hook served by this thread's message loop.
#include "mouse_hook_thread.hpp"

#include "mouse_hook_proc.hpp"

namespace velmoor {

namespace {

// An installed hook, removed when this goes (a failed removal is ignored).
class InstalledHook {
 public:
  explicit InstalledHook(HHOOK hook) : hook_(hook) {}
  InstalledHook(const InstalledHook&) = delete;
  InstalledHook& operator=(const InstalledHook&) = delete;
  ~InstalledHook() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  }
  explicit operator bool() const { return hook_ != nullptr; }

 private:
  HHOOK hook_;
};

}  // namespace

void mouse_hook_thread(std::string /*display*/) {
  const InstalledHook hook(SetWindowsHookExW(WH_MOUSE_LL, mouse_hook_proc, nullptr, 0));
  if (!hook) return;  // the error is discarded and installing is not retried
  // Windows calls mouse_hook_proc on this thread while it waits here.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) != 0) {
  }
}

}  // namespace velmoor
