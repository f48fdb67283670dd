#pragma once
// The seam between the GTK core and the page-to-host bridge: what a web view
// injects, how a posted message is answered, where emitted events go and which
// navigations a page may make.
#include "../window/window_plugin.hpp"

#include <shell/app.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace shell::gtk {

class PageBridge {
 public:
  // Runs a script in the page of the web view with that label.
  using RunScript = std::function<void(std::string_view webview_label, std::string script)>;

  virtual ~PageBridge() = default;
  virtual std::string_view script() const = 0;        // injected at document start; may be empty
  virtual std::string_view handler_name() const = 0;  // the script message handler's name
  // Answers one message posted by the page of `caller`.
  virtual InvokeResult handle(std::string_view message, const Caller& caller) = 0;
  // Delivers an event to every page subscription (main thread).
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // The page of that web view has gone (reload, crash, close): drop its state.
  virtual void forget_webview(std::string_view webview_label) = 0;
  // Whether a web view of `caller` may follow a navigation; an outside address it
  // may not follow is handed to the opener, as the page's own call would be.
  virtual bool follow(std::string_view uri, bool main_frame, bool new_window, const Caller& caller) = 0;
  // The services' start and stop, on the main thread.
  virtual void start(const AppHandle& handle) = 0;
  virtual void stop() = 0;
};

// `context` must outlive the bridge. Besides the builder's plugins the bridge
// serves the shell's own modules: "window", "event" and "app".
std::unique_ptr<PageBridge> make_page_bridge(const Context& context, Builder::Parts& parts, PageBridge::RunScript run_script,
                                             window::FindWindow find_window);

}  // namespace shell::gtk
