#pragma once
// The shell's GTK/X11 services, each a plugin owning one command namespace:
// "window" (operations on the calling window), "global_shortcut" (X11 key grabs)
// and "opener" (the system's default handler for addresses).
#include <shell/plugin.hpp>

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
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

std::shared_ptr<Plugin> make_global_shortcut_plugin();

// Hands an address to the system's default handler; gives an error text on failure.
using UrlLauncher = std::function<std::optional<std::string>(const std::string& uri)>;
UrlLauncher default_url_launcher();

// `opener.open_url` admits only addresses of the permission set's URL scope.
std::shared_ptr<Plugin> make_opener_plugin(UrlLauncher launch = default_url_launcher());

}  // namespace shell
