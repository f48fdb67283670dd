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
      std::unique_ptr<InstanceGuard> guard(new InstanceGuard(std::move(mutex)));
      auto window = MessageWindow::create(class_name, MessageWindow::Kind::findable,
                                          [self = guard.get()](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
                                            return self->handle(message, wparam, lparam);
                                          });
      if (!window) return Unexpected("cannot create the window that later starts look for: " + window.error());
      guard->window_.emplace(std::move(*window));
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

InstanceGuard::InstanceGuard(UniqueKernelObject mutex) : mutex_(std::move(mutex)) {}

void InstanceGuard::serve(Requests requests) { requests_ = std::move(requests); }

std::optional<LRESULT> InstanceGuard::handle(UINT message, WPARAM, LPARAM lparam) {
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
  }
  return std::nullopt;
}

}  // namespace shell::win32
