#include "window.hpp"

#include "../window/units.hpp"
#include "com.hpp"
#include "monitors.hpp"
#include "wide.hpp"

#include <dwmapi.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace shell::win32 {

namespace {

// "No maximum": without it the system clamps a decorated window to about the screen plus
// its frame, so a client as large as the monitor comes out short.
constexpr LONG no_limit = 32767;

void register_class(const std::wstring& name, WNDPROC procedure, bool transparent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The executable's icon group, when it carries one (the program's resource 32512).
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(32512));
  // A see-through window paints black with alpha 0, which the compositor leaves clear.
  wc.hbrBackground = transparent ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                                 : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = name.c_str();
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("cannot register the window class");
}

// Lets the compositor honour the window's per-pixel alpha: blur behind an empty region
// blurs nothing but makes alpha-0 pixels show the desktop. Gives why it could not.
std::optional<std::string> let_desktop_show_through(HWND hwnd) {
  HRGN nothing = CreateRectRgn(0, 0, -1, -1);
  if (!nothing) return "no region for the desktop compositor (error " + std::to_string(GetLastError()) + ")";
  DWM_BLURBEHIND blur{};
  blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  blur.fEnable = TRUE;
  blur.hRgnBlur = nothing;
  const HRESULT hr = DwmEnableBlurBehindWindow(hwnd, &blur);
  DeleteObject(nothing);
  if (FAILED(hr)) return "the desktop compositor refuses to show the desktop through the window (" + hex(hr) + ")";
  return std::nullopt;
}

WindowIcons icons_for(const WindowConfig& config) {
  auto icons = WindowIcons::make(config.icon);
  if (!icons) throw std::runtime_error(icons.error());
  return std::move(*icons);
}

const wchar_t* cursor_named(std::string_view name) {
  static const std::pair<std::string_view, const wchar_t*> cursors[] = {
      {"default", IDC_ARROW},    {"pointer", IDC_HAND},       {"text", IDC_IBEAM},       {"wait", IDC_WAIT},
      {"progress", IDC_APPSTARTING}, {"crosshair", IDC_CROSS}, {"move", IDC_SIZEALL},    {"not-allowed", IDC_NO},
      {"help", IDC_HELP},        {"ew-resize", IDC_SIZEWE},   {"ns-resize", IDC_SIZENS}, {"nesw-resize", IDC_SIZENESW},
      {"nwse-resize", IDC_SIZENWSE}, {"col-resize", IDC_SIZEWE}, {"row-resize", IDC_SIZENS}, {"all-scroll", IDC_SIZEALL},
  };
  for (const auto& [css, id] : cursors)
    if (css == name) return id;
  return nullptr;
}

}  // namespace

Window::Window(const WindowConfig& config, const std::wstring& class_name, Events events)
    : label_(config.label),
      events_(std::move(events)),
      icons_(icons_for(config)),
      decorated_(config.decorations),
      resizable_(config.resizable) {
  register_class(class_name, &Window::procedure, config.transparent);
  const DWORD ex = (config.always_on_top ? WS_EX_TOPMOST : 0) | WS_EX_APPWINDOW;
  // Created at a placeholder size: the scale is only known once the window is on a monitor.
  HWND hwnd = CreateWindowExW(ex, class_name.c_str(), widen(config.title).c_str(), style(), CW_USEDEFAULT,
                              CW_USEDEFAULT, config.inner_size.width, config.inner_size.height, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
  if (!hwnd) throw std::runtime_error("cannot create window `" + config.label + "` (error " +
                                      std::to_string(GetLastError()) + ")");
  if (config.transparent) opaque_because_ = let_desktop_show_through(hwnd_);

  const window::LogicalSize inner{static_cast<double>(config.inner_size.width), static_cast<double>(config.inner_size.height)};
  resize(window::to_physical(inner, scale_factor()));
}

Window::~Window() {
  if (hwnd_) {
    events_ = {};  // the owner is going: tell it nothing more
    DestroyWindow(hwnd_);
  }
}

void Window::present(const WindowConfig& config) {
  if (!config.visible) return;
  ShowWindow(hwnd_, config.focused ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (config.focused) focus();
}

// ---- styles

DWORD Window::style() const {
  DWORD s = WS_CLIPCHILDREN;
  if (fullscreen_.active || !decorated_) return s | WS_POPUP;
  s |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  if (resizable_ && !pinned()) s |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  return s;
}

DWORD Window::ex_style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)); }

window::PhysicalSize Window::outer_for(window::PhysicalSize inner) const {
  RECT r{0, 0, inner.width, inner.height};
  AdjustWindowRectExForDpi(&r, style(), FALSE, ex_style(), dpi());
  return {r.right - r.left, r.bottom - r.top};
}

void Window::restyle() {
  const DWORD visible = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)) & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  const window::PhysicalSize inner = inner_size();
  const window::PhysicalPoint corner = outer_position();
  SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style() | visible));
  const window::PhysicalSize outer = outer_for(inner);
  // SWP_FRAMECHANGED: the frame is measured anew for the new styles.
  SetWindowPos(hwnd_, nullptr, corner.x, corner.y, outer.width, outer.height,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool Window::pinned() const { return limits_.min && limits_.max && *limits_.min == *limits_.max; }

void Window::show_icons() {
  if (auto shown = icons_.apply(hwnd_, dpi_); !shown) {
    const std::string line = "window `" + label_ + "`: " + shown.error() + "; its icon stays as it was\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

// ---- monitors

std::optional<window::Monitor> Window::current_monitor() const {
  return describe_monitor(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL));
}

std::optional<window::Monitor> Window::primary_monitor() const {
  return describe_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::vector<window::Monitor> Window::monitors() const { return all_monitors(); }

double Window::scale_factor() const { return scale_for_dpi(dpi()); }

// ---- geometry

window::PhysicalSize Window::inner_size() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

window::PhysicalSize Window::outer_size() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

window::PhysicalPoint Window::inner_position() const {
  POINT p{0, 0};
  ClientToScreen(hwnd_, &p);
  return {p.x, p.y};
}

window::PhysicalPoint Window::outer_position() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return {r.left, r.top};
}

// ---- state

bool Window::is_visible() const { return IsWindowVisible(hwnd_) != FALSE; }
bool Window::is_focused() const { return hwnd_ && GetForegroundWindow() == hwnd_; }
bool Window::is_maximized() const { return IsZoomed(hwnd_) != FALSE; }
bool Window::is_minimized() const { return IsIconic(hwnd_) != FALSE; }
bool Window::is_above() const { return (ex_style() & WS_EX_TOPMOST) != 0; }

std::string Window::title() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return narrow(text);
}

// ---- changes

void Window::set_size_limits(const window::PhysicalLimits& limits) {
  const bool was_pinned = pinned();
  limits_ = limits;
  // A pinned size also loses the sizing border, so the frame offers no resizing.
  if (pinned() != was_pinned) restyle();
}

void Window::resize(window::PhysicalSize inner) {
  const window::PhysicalSize outer = outer_for(inner);
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.width, outer.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::move(window::PhysicalPoint outer) {
  SetWindowPos(hwnd_, nullptr, outer.x, outer.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::set_decorated(bool decorated) {
  if (decorated == decorated_) return;
  decorated_ = decorated;
  if (!fullscreen_.active) restyle();
}

void Window::set_keep_above(bool above) {
  // Only SetWindowPos changes WS_EX_TOPMOST for real.
  SetWindowPos(hwnd_, above ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Window::hide() { ShowWindow(hwnd_, SW_HIDE); }

void Window::show() { ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW); }

void Window::focus() {
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  // Windows gives the foreground only to the process that owns it or had the last input;
  // sharing the foreground thread's input state for the call lets a hotkey or a mouse
  // hook's press bring the window forward.
  const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const DWORD self = GetCurrentThreadId();
  const bool attach = foreground != 0 && foreground != self && AttachThreadInput(foreground, self, TRUE);
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
  if (attach) AttachThreadInput(foreground, self, FALSE);
}

void Window::set_title(const std::string& title) { SetWindowTextW(hwnd_, widen(title).c_str()); }

void Window::close() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

void Window::set_minimized(bool minimized) { ShowWindow(hwnd_, minimized ? SW_MINIMIZE : SW_RESTORE); }

void Window::set_maximized(bool maximized) { ShowWindow(hwnd_, maximized ? SW_MAXIMIZE : SW_RESTORE); }

void Window::set_fullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_.active) return;
  if (fullscreen) {
    GetWindowRect(hwnd_, &fullscreen_.rect);
    const auto monitor = current_monitor().value_or(primary_monitor().value_or(window::Monitor{}));
    fullscreen_.active = true;
    restyle();
    SetWindowPos(hwnd_, nullptr, monitor.position.x, monitor.position.y, monitor.size.width, monitor.size.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  } else {
    fullscreen_.active = false;
    restyle();
    const RECT& r = fullscreen_.rect;
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

window::CursorChange Window::set_cursor(std::string_view name) {
  const wchar_t* id = cursor_named(name);
  if (!id) return window::CursorChange::unknown_name;
  cursor_ = LoadCursorW(nullptr, id);  // shared system cursor: never destroyed
  return window::CursorChange::set;
}

std::string Window::effects_unavailable() const { return "window effects are not available in the Windows build"; }

// ---- messages

LRESULT CALLBACK Window::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    if (const UINT dpi = GetDpiForWindow(hwnd)) self->dpi_ = dpi;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  try {
    return self->handle(message, wparam, lparam);
  } catch (...) {
    // Nothing may unwind into the system's dispatch.
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

LRESULT Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = hwnd_;
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMaxTrackSize = {no_limit, no_limit};
      if (limits_.min) {
        const window::PhysicalSize outer = outer_for(*limits_.min);
        info->ptMinTrackSize = {outer.width, outer.height};
      }
      if (limits_.max) {
        const window::PhysicalSize outer = outer_for(*limits_.max);
        info->ptMaxTrackSize = {outer.width, outer.height};
      }
      return 0;
    }
    case WM_CREATE:
      show_icons();
      return 0;
    case WM_DPICHANGED: {
      // Per-monitor awareness: the frame, the limits and the icons follow the new scale,
      // then the window takes the place the system suggests; a pinned size is the
      // rules' own, already set at the new scale, and stays.
      if (const UINT dpi = LOWORD(wparam)) dpi_ = dpi;
      if (events_.rescaled) events_.rescaled();
      show_icons();
      const RECT* r = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (pinned() ? SWP_NOSIZE : 0));
      return 0;
    }
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED && events_.resized) events_.resized({LOWORD(lparam), HIWORD(lparam)});
      return 0;
    case WM_SETFOCUS:
      if (events_.focused) events_.focused();
      return 0;
    case WM_SETCURSOR:
      if (cursor_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(cursor_);
        return TRUE;
      }
      break;
    case WM_NCDESTROY: {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      auto destroyed = std::move(events_.destroyed);
      events_ = {};
      if (destroyed) destroyed();
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace shell::win32
