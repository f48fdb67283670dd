#pragma once
// What a platform backend implements: building and running one application.
// The GTK backend lives in gtk/; a WebView2 backend would provide the same call.
#include <shell/app.hpp>

namespace shell::detail {

Expected<void> run_application(Builder::Parts parts, Context context);

}  // namespace shell::detail
