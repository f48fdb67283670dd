#include "main_thread.hpp"

#include <memory>
#include <stdexcept>

namespace shell::win32 {

namespace {

constexpr UINT run_work = WM_APP + 1;  // lParam: a std::function<void()>* the receiver owns
constexpr const wchar_t* class_name = L"shell.main-thread-queue";

void register_class() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window below
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_name;
    return RegisterClassExW(&wc);
  }();
  if (!atom) throw std::runtime_error("cannot register the main thread's message window class");
}

}  // namespace

MainThreadQueue::MainThreadQueue() {
  register_class();
  HWND hwnd = CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw std::runtime_error("cannot create the main thread's message window");
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainThreadQueue::procedure));
  window_.store(hwnd, std::memory_order_release);
}

MainThreadQueue::~MainThreadQueue() { close(); }

bool MainThreadQueue::post(std::function<void()> work) {
  HWND hwnd = window_.load(std::memory_order_acquire);
  if (!hwnd) return false;
  auto item = std::make_unique<std::function<void()>>(std::move(work));
  if (!PostMessageW(hwnd, run_work, 0, reinterpret_cast<LPARAM>(item.get()))) return false;
  item.release();  // the window procedure owns it now
  return true;
}

void MainThreadQueue::close() {
  HWND hwnd = window_.exchange(nullptr, std::memory_order_acq_rel);
  if (!hwnd) return;
  // Free what is still queued; a post racing with this finds the window gone.
  MSG message;
  while (PeekMessageW(&message, hwnd, run_work, run_work, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  DestroyWindow(hwnd);
}

LRESULT CALLBACK MainThreadQueue::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != run_work) return DefWindowProcW(hwnd, message, wparam, lparam);
  std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
  // Nothing may unwind into the system's dispatch.
  try {
    if (*work) (*work)();
  } catch (...) {
  }
  return 0;
}

}  // namespace shell::win32
