#pragma once
// The page's "window" module over Win32 windows: the shared window rules on top of
// each window's window::NativeWindow.
#include "../window/native_window.hpp"

#include <shell/config.hpp>
#include <shell/plugin.hpp>

#include <functional>
#include <memory>
#include <string_view>

namespace shell::win32 {

// The window that carries a label, or nullptr when there is none (yet).
using WindowLookup = std::function<window::NativeWindow*(std::string_view label)>;

std::shared_ptr<Plugin> make_window_service(WindowLookup lookup);

// Hands the rules a new window's configured size limits, so that turning resizing off
// and on again gives them back.
void configure_window_service(window::NativeWindow& window, const WindowConfig& config);

}  // namespace shell::win32
