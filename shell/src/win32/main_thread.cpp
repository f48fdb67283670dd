#include "main_thread.hpp"

#include <memory>

namespace shell::win32 {

namespace {

constexpr UINT run_work = WM_APP + 1;  // lParam: a std::function<void()>* the receiver owns

std::optional<LRESULT> run(UINT message, LPARAM lparam) {
  if (message != run_work) return std::nullopt;
  std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
  // Nothing may unwind into the system's dispatch.
  try {
    if (*work) (*work)();
  } catch (...) {
  }
  return 0;
}

}  // namespace

Expected<std::shared_ptr<MainThreadQueue>> MainThreadQueue::open() {
  auto window = MessageWindow::create(L"shell.main-thread-queue", MessageWindow::Kind::message_only,
                                      [](HWND, UINT message, WPARAM, LPARAM lparam) { return run(message, lparam); });
  if (!window) return Unexpected("cannot make the main thread's message window: " + window.error());
  std::shared_ptr<MainThreadQueue> queue(new MainThreadQueue);
  queue->window_.emplace(std::move(*window));
  queue->target_.store(queue->window_->get(), std::memory_order_release);
  return queue;
}

MainThreadQueue::~MainThreadQueue() { close(); }

bool MainThreadQueue::post(std::function<void()> work) {
  HWND hwnd = target_.load(std::memory_order_acquire);
  if (!hwnd) return false;
  auto item = std::make_unique<std::function<void()>>(std::move(work));
  if (!PostMessageW(hwnd, run_work, 0, reinterpret_cast<LPARAM>(item.get()))) return false;
  item.release();  // the window procedure owns it now
  return true;
}

void MainThreadQueue::close() {
  HWND hwnd = target_.exchange(nullptr, std::memory_order_acq_rel);
  if (!hwnd) return;
  // Free what is still queued; a post racing with this finds the window gone.
  MSG message;
  while (PeekMessageW(&message, hwnd, run_work, run_work, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  window_.reset();
}

}  // namespace shell::win32
