#pragma once
// A top-level window made from its configuration: the Win32 side of the page's
// window operations (window::NativeWindow), in physical pixels throughout.
#include "../window/native_window.hpp"
#include "window_icons.hpp"

#include <shell/config.hpp>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace shell::win32 {

class Window final : public window::NativeWindow {
 public:
  // What the window tells its owner; each may be empty. All on the window thread.
  struct Events {
    std::function<void(window::PhysicalSize inner)> resized;  // the client area has a new size
    std::function<void()> focused;                    // the window got the keyboard focus
    std::function<void()> destroyed;                  // closed by the user, the system or close()
    // The window's DPI has changed (it went to a monitor of another scale): the rules'
    // limits and pinned size must be applied again at the new scale. Called before the
    // window takes the rectangle the system suggests, which is measured against them.
    std::function<void()> rescaled;
  };

  // Creates the window hidden, at the configured inner size for the monitor it lands on,
  // with its icons at that monitor's DPI; its size limits are the controller's to set. `class_name` names its window class
  // (e.g. the application identifier). Throws std::runtime_error when the system
  // refuses the window.
  Window(const WindowConfig& config, const std::wstring& class_name, Events events);
  ~Window() override;

  // Shows the window when the configuration asks for it, focused if asked too.
  void present(const WindowConfig& config);

  HWND hwnd() const { return hwnd_; }
  // Why a window configured see-through cannot show what lies behind it, if it cannot.
  const std::optional<std::string>& opaque_because() const { return opaque_because_; }
  const std::string& label() const { return label_; }
  bool alive() const { return hwnd_ != nullptr; }
  // The DPI of the monitor the window is on: what it was created at, then what the last
  // WM_DPICHANGED gave (which, by the message's contract, is what the system says).
  UINT dpi() const { return dpi_; }

  // window::NativeWindow
  std::optional<window::Monitor> current_monitor() const override;
  std::optional<window::Monitor> primary_monitor() const override;
  std::vector<window::Monitor> monitors() const override;
  double scale_factor() const override;
  window::PhysicalSize inner_size() const override;
  window::PhysicalSize outer_size() const override;
  window::PhysicalPoint inner_position() const override;
  window::PhysicalPoint outer_position() const override;
  bool is_visible() const override;
  bool is_decorated() const override { return decorated_; }
  bool is_resizable() const override { return resizable_; }
  bool is_focused() const override;
  bool is_maximized() const override;
  bool is_minimized() const override;
  bool is_fullscreen() const override { return fullscreen_.active; }
  bool is_above() const override;
  std::string title() const override;
  void set_size_limits(const window::PhysicalLimits& limits) override;
  void resize(window::PhysicalSize inner) override;
  void move(window::PhysicalPoint outer) override;
  void set_decorated(bool decorated) override;
  void set_keep_above(bool above) override;
  void hide() override;
  void show() override;
  void focus() override;
  void set_title(const std::string& title) override;
  void close() override;
  void set_minimized(bool minimized) override;
  void set_maximized(bool maximized) override;
  void set_fullscreen(bool fullscreen) override;
  window::CursorChange set_cursor(std::string_view name) override;
  std::string effects_unavailable() const override;

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  DWORD style() const;
  DWORD ex_style() const;
  // The outer size of a client area of `inner` with the current styles.
  window::PhysicalSize outer_for(window::PhysicalSize inner) const;
  // Gives the window the styles of its flags, keeping its client size and top-left corner.
  void restyle();
  bool pinned() const;  // min == max: the page turned resizing off
  void show_icons();     // the icons at the current DPI; a failure is reported, not thrown

  std::string label_;
  Events events_;
  HWND hwnd_ = nullptr;
  UINT dpi_ = 96;
  WindowIcons icons_;  // outlives the window: the destructor's body destroys the window first
  HCURSOR cursor_ = nullptr;
  bool decorated_ = true;
  bool resizable_ = true;
  window::PhysicalLimits limits_;
  std::optional<std::string> opaque_because_;
  struct Fullscreen {
    bool active = false;
    DWORD style = 0;
    RECT rect{};
  } fullscreen_;
};

}  // namespace shell::win32
