#pragma once
// The GTK backend's "window" plugin: operations on the calling page's GtkWindow.
#include <shell/plugin.hpp>

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace shell {

// The window that carries a label, or nullptr when there is none (yet).
using WindowResolver = std::function<GtkWindow*(std::string_view label)>;

std::shared_ptr<Plugin> make_window_plugin(WindowResolver resolve);

// Minimum and maximum inner size, logical pixels; nothing means no limit.
struct SizeConstraints {
  std::optional<int> min_width, min_height, max_width, max_height;
};

// Sets a window's size limits the way the window plugin keeps them, so that turning
// resizing off and on again gives these limits back. The application uses it for
// a window's configured minimum and maximum size.
void set_window_size_constraints(GtkWindow* window, const SizeConstraints& constraints);

}  // namespace shell
