#include "message_window.hpp"

#include "webview2_loader.hpp"  // system_message
#include "wide.hpp"

namespace shell::win32 {

namespace {

std::string failure(const char* what, const std::wstring& class_name, DWORD error) {
  return std::string(what) + " `" + narrow(class_name) + "` (error " + std::to_string(error) + ": " +
         system_message(error) + ")";
}

}  // namespace

Expected<MessageWindow> MessageWindow::create(const std::wstring& class_name, Kind kind, Handler handler) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MessageWindow::procedure;
  wc.hInstance = module;
  wc.lpszClassName = class_name.c_str();
  // A class already there is one an earlier window of the same name registered here,
  // with this same procedure.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return Unexpected(failure("cannot register the window class", class_name, GetLastError()));
  auto owned = std::make_unique<Handler>(std::move(handler));
  const bool findable = kind == Kind::findable;
  HWND hwnd = CreateWindowExW(findable ? WS_EX_TOOLWINDOW : 0, class_name.c_str(), L"", findable ? WS_POPUP : 0, 0, 0,
                              0, 0, findable ? nullptr : HWND_MESSAGE, nullptr, module, owned.get());
  if (!hwnd) return Unexpected(failure("cannot create a window of class", class_name, GetLastError()));
  return MessageWindow(std::move(owned), UniqueWindow(hwnd));
}

LRESULT CALLBACK MessageWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);  // the last message it gets
  if (handler && *handler) {
    try {
      if (auto answer = (*handler)(hwnd, message, wparam, lparam)) return *answer;
    } catch (...) {
      // Nothing may unwind into the system's dispatch: the default answers.
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace shell::win32
