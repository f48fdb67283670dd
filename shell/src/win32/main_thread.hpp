#pragma once
// Work handed to the window thread from any thread: a message-only window whose
// queue runs the posted functions, in order, on the thread that made it.
#include <windows.h>

#include <atomic>
#include <functional>

namespace shell::win32 {

class MainThreadQueue {
 public:
  // On the thread that runs the message loop.
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread; never waits for the work. False when the queue has closed or the
  // system refused the message (the work is then dropped).
  bool post(std::function<void()> work);

  // Stops accepting work; what is still queued is dropped unrun. Window thread.
  void close();

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  std::atomic<HWND> window_{nullptr};
};

}  // namespace shell::win32
