#pragma once
// One WebView2 view filling its window: its page from the asset origin, WebView2's
// message transport injected before the bridge, the answered messages, the navigation
// rule, denied browser permissions and recovery from a failed browser process. Thin:
// every decision is the bridge's.
#include "../lifecycle/reload_backoff.hpp"
#include "../page_bridge.hpp"
#include "com.hpp"

#include <shell/assets.hpp>

#include <WebView2.h>

#include <functional>
#include <string>

namespace shell::win32 {

struct WebViewOptions {
  std::string window_label;
  std::string label;  // the web view's label
  bool transparent = false;
  std::string unresponsive_text;  // shown once the page is no longer loaded again after crashes
};

class WebView {
 public:
  // Starts creating the view inside `parent`; once it exists it loads `url`. `failed`
  // runs (once) when the view cannot be created. `bridge` and `assets` outlive the view.
  WebView(ICoreWebView2Environment* environment, HWND parent, shell::detail::PageBridge& bridge,
          const AssetTable& assets, WebViewOptions options, std::string url, std::function<void(std::string)> failed);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Both do nothing until the view exists.
  void run_script(const std::string& script);
  void fit(HWND parent);  // fills the parent's client area
  void focus();

  const WebViewOptions& options() const { return options_; }

 private:
  void created(ICoreWebView2Controller* controller);
  void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_navigation(ICoreWebView2NavigationStartingEventArgs* args, bool main_frame);
  void on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  void on_process_failed();
  static void CALLBACK reload_now(HWND hwnd, UINT, UINT_PTR timer, DWORD);
  // The calling page as the router sees it: local while the view is on our origin.
  Caller caller() const;
  // The page at address `source` (none: remote) as the router sees it.
  Caller caller_at(const wchar_t* source) const;

  shell::detail::PageBridge& bridge_;
  const AssetTable& assets_;
  WebViewOptions options_;
  std::string url_;
  std::function<void(std::string)> failed_;
  HWND parent_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  ReloadBackoff backoff_;
  // Cleared when the view goes, so a creation that completes later finds no one.
  std::shared_ptr<WebView*> alive_;
};

}  // namespace shell::win32
