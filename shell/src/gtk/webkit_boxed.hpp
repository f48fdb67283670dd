#pragma once
// gref.hpp's handles for WebKit's boxed types.
#include "gref.hpp"

#include <webkit2/webkit2.h>

namespace shell::gtk {

using UserScript = GBoxed<WebKitUserScript, webkit_user_script_unref>;
using ApplicationInfo = GBoxed<WebKitApplicationInfo, webkit_application_info_unref>;

}  // namespace shell::gtk
