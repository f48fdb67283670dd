#pragma once
// A top-level window made from its configuration, holding one web view, with the
// window operations' rules over it.
#include "../window/window_controller.hpp"
#include "gref.hpp"
#include "native_window.hpp"
#include "web_view.hpp"

#include <shell/config.hpp>

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace shell::gtk {

class Window {
 public:
  // `on_destroyed` runs once when the window has gone (closed by the user or
  // the window manager).
  Window(const WindowConfig& config, std::unique_ptr<WebView> view, std::function<void()> on_destroyed);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the window when the configuration asks for it, focused if asked too.
  void present(const WindowConfig& config);

  const std::string& label() const { return label_; }
  GtkWindow* get() const { return window_.get(); }
  window::Controller& controller() { return controller_; }
  WebView& view() const { return *view_; }
  bool alive() const { return alive_; }

 private:
  std::string label_;
  GRef<GtkWindow> window_;
  NativeWindow native_;
  window::Controller controller_;
  std::unique_ptr<WebView> view_;
  std::function<void()> on_destroyed_;
  bool alive_ = true;
};

}  // namespace shell::gtk
