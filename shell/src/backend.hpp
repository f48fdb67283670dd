#pragma once
// What a platform backend implements, all of it:
// - run_application, below: the display, the web engine serving the context's
//   assets under the configured scheme, a window and a web view per window
//   configuration, the event loop, and AppHandle's hop onto it;
// - a window::NativeWindow per window (window/native_window.hpp): the platform
//   calls behind the page's window operations.
// It shares the rest with every backend: the page bridge (page_bridge.hpp: the
// router, events, navigations, the page's origin), the window rules
// (window/window_controller.hpp, window/window_plugin.hpp) and the bridge core
// (ipc/). The GTK backend lives in gtk/, the services it offers in gtk/services/.
#include <shell/app.hpp>

namespace shell::detail {

Expected<void> run_application(Builder::Parts parts, Context context);

}  // namespace shell::detail
