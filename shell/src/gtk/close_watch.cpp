#include "close_watch.hpp"

#include "webkit_boxed.hpp"

#include <string>

namespace shell::gtk {

namespace {

constexpr const char* world = "shell-close-watch";
constexpr const char* handler = "closeRequest";

// Runs in `world`: the page's scripts can neither see its handler nor post to it,
// and they cannot make a trusted event.
constexpr const char* reporting_script = R"((() => {
  const report = window.webkit.messageHandlers.closeRequest;
  addEventListener("beforeunload", (e) => { if (e.isTrusted) report.postMessage(0); }, true);
})();)";

}  // namespace

CloseWatch::CloseWatch(WebKitWebView* view, WebKitUserContentManager* content)
    : view_(GRef<WebKitWebView>::ref(view)), content_(GRef<WebKitUserContentManager>::ref(content)) {
  std::string signal = std::string("script-message-received::") + handler;
  g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(on_report), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), handler, world);
  UserScript script(webkit_user_script_new_for_world(reporting_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_.get(), script.get());
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
}

CloseWatch::~CloseWatch() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), handler, world);
}

bool CloseWatch::take_page_request() {
  if (requests_ == 0) return false;
  --requests_;
  return true;
}

void CloseWatch::on_report(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
  // The report and the page's request to close travel in this order on one channel.
  ++static_cast<CloseWatch*>(self)->requests_;
}

void CloseWatch::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A beforeunload that led to a navigation, not to a request to close, is stale
  // once the next document is there.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<CloseWatch*>(self)->requests_ = 0;
}

}  // namespace shell::gtk
