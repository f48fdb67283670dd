// The bridge proper: the router with its permission check, the event registry and
// the navigation rule, with WebView2's message transport in front of the bridge script.
#include "page_bridge.hpp"

#include "web_environment.hpp"

#include <shell/app_plugin.hpp>
#include <shell/bridge_script.hpp>
#include <shell/events.hpp>
#include <shell/navigation.hpp>
#include <shell/page_script.hpp>
#include <shell/router.hpp>

namespace shell::win32 {

namespace {

// WebView2 posts page messages one way and answers none: this transport gives the
// bridge script a postMessage whose promise settles with the host's reply
// ({shellReply: id, ok, value | error}), in the top frame only.
constexpr std::string_view transport_script = R"js((function () {
  "use strict";
  var webview = window.chrome && window.chrome.webview;
  if (!webview || window !== window.top || window.__shellTransport) return;
  var pending = new Map();
  var nextId = 1;
  webview.addEventListener("message", function (event) {
    var reply = event.data;
    if (!reply || typeof reply.shellReply !== "number") return;
    var call = pending.get(reply.shellReply);
    if (!call) return;
    pending.delete(reply.shellReply);
    if (reply.ok) call.resolve(reply.value);
    else call.reject(new Error(String(reply.error)));
  });
  Object.defineProperty(window, "__shellTransport", {
    value: Object.freeze({
      postMessage: function (text) {
        return new Promise(function (resolve, reject) {
          var id = nextId++;
          pending.set(id, { resolve: resolve, reject: reject });
          webview.postMessage({ shellCall: id, message: text });
        });
      },
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
)js";

class RouterBridge final : public PageBridge {
 public:
  RouterBridge(const Context& context, Builder::Parts& parts, std::shared_ptr<Plugin> window_plugin, RunScript run_script)
      : context_(context),
        script_(std::string(transport_script) + std::string(bridge_script)),
        run_script_(std::move(run_script)),
        events_(std::make_shared<EventRegistry>(
            [this](std::string_view label, std::int64_t handler, const Json& message) {
              run_script_(label, callback_script(handler, message));
            })),
        router_(context.permissions, parts.commands) {
    const AppIdentity& id = context.config.identity;
    router_.add_plugin(make_app_plugin(id.product_name, id.version, id.identifier));
    router_.add_plugin(make_event_plugin(events_));
    router_.add_plugin(std::move(window_plugin));
    for (auto& p : parts.plugins) router_.add_plugin(p);
  }

  std::string_view script() const override { return script_; }

  InvokeResult handle(std::string_view message, const Caller& caller) override {
    return router_.handle_message(message, invoke_context(caller));
  }

  void emit(std::string_view event, const Json& payload) override { events_->emit(event, payload); }
  void forget_webview(std::string_view label) override { events_->forget_webview(label); }

  bool follow(std::string_view uri, bool main_frame, bool new_window, const Caller& caller) override {
    return follow_navigation({uri, main_frame, new_window}, asset_scheme, asset_host, router_, invoke_context(caller));
  }

  void start(const AppHandle& handle) override {
    for (const auto& p : router_.plugins()) p->start(handle);
  }
  void stop() override {
    for (const auto& p : router_.plugins()) p->stop();
  }

 private:
  // `caller` must outlive the context.
  InvokeContext invoke_context(const Caller& caller) const {
    std::string label = caller.webview_label;
    return {caller, context_.permissions, [this, label](int channel, Json payload) {
              run_script_(label, callback_script(channel, payload));
            }};
  }

  const Context& context_;
  std::string script_;
  RunScript run_script_;
  std::shared_ptr<EventRegistry> events_;
  Router router_;
};

}  // namespace

std::unique_ptr<PageBridge> make_page_bridge(const Context& context, Builder::Parts& parts,
                                             std::shared_ptr<Plugin> window_plugin, PageBridge::RunScript run_script) {
  return std::make_unique<RouterBridge>(context, parts, std::move(window_plugin), std::move(run_script));
}

}  // namespace shell::win32
