#pragma once
// What a platform backend implements, all of it:
// - run_application, below: the display, the web engine serving the context's
//   assets under the configured scheme, a window and a web view per window
//   configuration, the event loop, and AppHandle's hop onto it;
// - a window::NativeWindow per window (window/native_window.hpp): the platform
//   calls behind the page's window operations;
// - make_global_shortcut_plugin and make_opener_plugin (<shell/services.hpp>): a
//   shortcut::Keyboard and an opener::Launcher (services/) under the shared rules.
// It shares the rest with every backend: the page bridge (page_bridge.hpp: the
// router, events, navigations, the page's origin), the window rules
// (window/window_controller.hpp, window/window_plugin.hpp), the services' rules
// (services/) and the bridge core (ipc/). The GTK backend lives in gtk/, its
// services' platform calls in gtk/services/.
#include <shell/app.hpp>

namespace shell::detail {

Expected<void> run_application(Builder::Extensions extensions, Context context);

}  // namespace shell::detail
