#pragma once
// The seam between the Win32 application and the page-to-host bridge: what a web
// view injects, how a posted message is answered, where emitted events go and which
// navigations a page may make. The same duties as the GTK backend's bridge.
#include <shell/app.hpp>
#include <shell/navigation.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace shell::win32 {

class PageBridge {
 public:
  // Runs a script in the page of the web view with that label.
  using RunScript = std::function<void(std::string_view webview_label, std::string script)>;

  virtual ~PageBridge() = default;
  // Injected at document start of the main frame: our transport, then the bridge.
  virtual std::string_view script() const = 0;
  // Answers one message posted by the page of `caller`.
  virtual InvokeResult handle(std::string_view message, const Caller& caller) = 0;
  // Delivers an event to every page subscription (window thread).
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // The page of that web view has gone (reload, crash, close): drop its state.
  virtual void forget_webview(std::string_view webview_label) = 0;
  // Whether a web view of `caller` may follow a navigation; an outside address it
  // may not follow is handed to the opener, as the page's own call would be.
  virtual bool follow(std::string_view uri, bool main_frame, bool new_window, const Caller& caller) = 0;
  // The services' start and stop, on the window thread.
  virtual void start(const AppHandle& handle) = 0;
  virtual void stop() = 0;
};

// `context` must outlive the bridge. Besides the builder's plugins the bridge serves
// the shell's own modules: "event", "app" and `window_plugin` ("window").
std::unique_ptr<PageBridge> make_page_bridge(const Context& context, Builder::Parts& parts,
                                             std::shared_ptr<Plugin> window_plugin, PageBridge::RunScript run_script);

}  // namespace shell::win32
