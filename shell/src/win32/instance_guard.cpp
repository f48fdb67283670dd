#include "instance_guard.hpp"

#include "webview2_loader.hpp"  // system_message
#include "wide.hpp"

#include <thread>

namespace shell::win32 {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// WM_COPYDATA's tag for "come forward": other programs' copies carry other tags.
constexpr ULONG_PTR activate_tag = 0x564F0001;
constexpr char activate_text[] = "activate";

// Asks the running copy's window to come forward; true when it said it did.
bool ask_to_activate(HWND first) {
  DWORD process = 0;
  GetWindowThreadProcessId(first, &process);
  // The foreground lock would refuse the running copy the front: this start lends it.
  AllowSetForegroundWindow(process);
  COPYDATASTRUCT data{activate_tag, sizeof activate_text, const_cast<char*>(activate_text)};
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 3000,
                             &answer) != 0 &&
         answer == TRUE;
}

BOOL CALLBACK bring_first_shown_forward(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  SetForegroundWindow(hwnd);
  return FALSE;
}

}  // namespace

Expected<instance::ClaimOf<std::unique_ptr<InstanceGuard>>> InstanceGuard::claim(const std::wstring& identifier,
                                                                               std::chrono::milliseconds patience) {
  // "Local\": the user's session, so another user's copy is not this user's.
  const std::wstring mutex_name = L"Local\\" + identifier + L".instance";
  const std::wstring class_name = identifier + L".instance";
  const auto deadline = Clock::now() + patience;
  for (;;) {
    UniqueKernelObject mutex(CreateMutexW(nullptr, FALSE, mutex_name.c_str()));
    const DWORD error = GetLastError();
    if (!mutex) return Unexpected("cannot create " + narrow(mutex_name) + ": " + system_message(error));
    if (error != ERROR_ALREADY_EXISTS) {
      std::unique_ptr<InstanceGuard> guard(new InstanceGuard(std::move(mutex), class_name));
      if (!guard->window_)
        return Unexpected("cannot create the window that later starts look for: " + system_message(GetLastError()));
      return instance::ClaimOf<std::unique_ptr<InstanceGuard>>(std::move(guard));
    }
    mutex.reset();
    // The running copy makes its window right after the mutex, or is ending.
    if (HWND first = FindWindowW(class_name.c_str(), nullptr); first && ask_to_activate(first))
      return instance::ClaimOf<std::unique_ptr<InstanceGuard>>(instance::Activated{});
    if (Clock::now() >= deadline)
      return Unexpected("another copy holds " + narrow(mutex_name) + " but did not answer within " +
                        std::to_string(patience.count()) + " ms");
    std::this_thread::sleep_for(50ms);
  }
}

InstanceGuard::InstanceGuard(UniqueKernelObject mutex, std::wstring class_name)
    : mutex_(std::move(mutex)), class_name_(std::move(class_name)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &InstanceGuard::procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = class_name_.c_str();
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  // Top-level and never shown, not message-only: FindWindowW sees only top-level windows.
  // No title, so that nothing looking for the program's window by its title finds it.
  CreateWindowExW(WS_EX_TOOLWINDOW, class_name_.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
}

InstanceGuard::~InstanceGuard() {
  if (window_) DestroyWindow(window_);
}

void InstanceGuard::serve(Requests requests) { requests_ = std::move(requests); }

LRESULT CALLBACK InstanceGuard::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<InstanceGuard*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<InstanceGuard*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  try {
    return self->handle(hwnd, message, wparam, lparam);
  } catch (...) {
    return DefWindowProcW(hwnd, message, wparam, lparam);  // nothing unwinds into the system
  }
}

LRESULT InstanceGuard::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (!data || data->dwData != activate_tag) return FALSE;
      if (requests_.activate) requests_.activate();
      else EnumThreadWindows(GetCurrentThreadId(), &bring_first_shown_forward, 0);
      return TRUE;
    }
    case WM_CLOSE:
      // Never DefWindowProc: it would destroy this window and drop the guard's answer.
      if (requests_.close) requests_.close();
      else PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      window_ = nullptr;
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace shell::win32
