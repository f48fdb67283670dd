#pragma once
// Tells a WebDriver session's close of a web view from the page's own
// window.close(): WebKitGTK emits the same `close` signal for both.
//
// Only a page's request makes WebKit first ask that page, with a trusted
// `beforeunload`, whether it may close. A script in a script world of our own,
// out of the page's reach, reports those events before WebKit's request to close
// arrives, and each `close` takes one report back: a `close` with none to take
// back came from the driver.
#include "gref.hpp"

#include <webkit2/webkit2.h>

namespace shell::gtk {

class CloseWatch {
 public:
  // `content` must be the view's own content manager.
  CloseWatch(WebKitWebView* view, WebKitUserContentManager* content);
  ~CloseWatch();
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;

  // Whether the `close` that the view has just emitted was asked for by its page.
  bool take_page_request();

 private:
  static void on_report(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  GRef<WebKitWebView> view_;
  GRef<WebKitUserContentManager> content_;
  unsigned requests_ = 0;  // reported by the current document and not yet taken back
};

}  // namespace shell::gtk
