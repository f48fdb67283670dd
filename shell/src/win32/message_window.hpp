#pragma once
// A window that exists only to receive messages on the thread that made it: its class
// registered under a name of its caller's (once per process), one window procedure
// for every such class that hands each message to the window's owner, and the window
// destroyed when its owner goes.
#include "handles.hpp"

#include <shell/expected.hpp>

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace shell::win32 {

class MessageWindow {
 public:
  // Answers a message, or gives nothing to leave it to the system's default.
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT message, WPARAM, LPARAM)>;

  enum class Kind {
    message_only,  // under HWND_MESSAGE: no other program sees it
    // Top-level and never shown, so that FindWindowW finds it by class name (message-only
    // windows it does not); no title, so that nothing looking for a title finds it.
    findable,
  };

  // The handler runs for every message from WM_NCCREATE on; an exception it lets out
  // leaves the message to the default.
  static Expected<MessageWindow> create(const std::wstring& class_name, Kind kind, Handler handler);

  MessageWindow(MessageWindow&&) = default;
  // Assigning would free the handler before the window it serves is destroyed.
  MessageWindow& operator=(MessageWindow&&) = delete;

  HWND get() const { return window_.get(); }

 private:
  MessageWindow(std::unique_ptr<Handler> handler, UniqueWindow window)
      : handler_(std::move(handler)), window_(std::move(window)) {}
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  std::unique_ptr<Handler> handler_;  // at a fixed address the window keeps; outlives the window
  UniqueWindow window_;
};

}  // namespace shell::win32
