#pragma once
// What a platform backend implements, all of it:
// - run_application, below: the display, the web engine serving the context's
//   assets under the configured scheme, and a detail::Application (app/application.hpp)
//   with the backend's few calls: post work to the UI thread, run and quit the loop,
//   and make a window: its window::NativeWindow (window/native_window.hpp, the
//   platform calls behind the page's window operations) and its web view, in the
//   shared owner app/hosted_window.hpp;
// - make_global_shortcut_plugin and make_opener_plugin (<shell/services.hpp>): a
//   shortcut::Keyboard and an opener::Launcher (services/) under the shared rules.
// It shares the rest with every backend: the application's run, its windows' owner
// and the event hop (app/), the page bridge (page_bridge.hpp: the router, events,
// navigations, the page's origin), the window rules (window/window_controller.hpp,
// window/window_plugin.hpp), the crash back-off (lifecycle/reload_backoff.hpp), the
// services' rules (services/) and the bridge core (ipc/). The GTK backend lives in
// gtk/, its services' platform calls in gtk/services/; the Win32 backend in win32/.
#include <shell/app.hpp>

namespace shell::detail {

Expected<void> run_application(Builder::Extensions extensions, Context context);

}  // namespace shell::detail
