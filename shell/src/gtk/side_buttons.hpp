#pragma once
// The mouse side buttons in a web view. WebKitGTK hands X buttons 8 and 9 to the page
// as a left-button mousedown, so a side button would act as a click. This keeps them
// from WebKit and gives the page what a browser gives: mousedown and mouseup with
// `button` 3 (back) or 4 (forward) on the element under the pointer.
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Call once for each web view, on the main thread.
void forward_side_buttons(WebKitWebView* view);

}  // namespace shell::gtk
