#pragma once
// Work handed to the window thread from any thread: a message-only window whose
// queue runs the posted functions, in order, on the thread that made it.
#include "message_window.hpp"

#include <shell/expected.hpp>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace shell::win32 {

class MainThreadQueue {
 public:
  // On the thread that runs the message loop; fails when the system refuses the window.
  static Expected<std::shared_ptr<MainThreadQueue>> open();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread; never waits for the work. False when the queue has closed or the
  // system refused the message (the work is then dropped).
  bool post(std::function<void()> work);

  // Stops accepting work; what is still queued is dropped unrun. Window thread.
  void close();

 private:
  MainThreadQueue() = default;

  std::optional<MessageWindow> window_;
  std::atomic<HWND> target_{nullptr};  // the window while the queue is open, for posts from any thread
};

}  // namespace shell::win32
