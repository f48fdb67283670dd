// The bridge proper: the router with its permission check, the event registry
// and the navigation rule.
#include "page_bridge.hpp"

#include "web_context.hpp"

#include <shell/app_plugin.hpp>
#include <shell/bridge_script.hpp>
#include <shell/events.hpp>
#include <shell/navigation.hpp>
#include <shell/page_script.hpp>
#include <shell/router.hpp>

namespace shell::gtk {

namespace {

class RouterBridge final : public PageBridge {
 public:
  RouterBridge(const Context& context, Builder::Parts& parts, RunScript run_script, window::FindWindow find_window)
      : context_(context),
        run_script_(std::move(run_script)),
        events_(std::make_shared<EventRegistry>(
            [this](std::string_view label, std::int64_t handler, const Json& message) {
              run_script_(label, callback_script(handler, message));
            })),
        router_(context.permissions, parts.commands) {
    const AppIdentity& id = context.config.identity;
    router_.add_plugin(make_app_plugin(id.product_name, id.version, id.identifier));
    router_.add_plugin(make_event_plugin(events_));
    router_.add_plugin(window::make_window_plugin(std::move(find_window)));
    for (auto& p : parts.plugins) router_.add_plugin(p);
  }

  std::string_view script() const override { return bridge_script; }
  std::string_view handler_name() const override { return bridge_message_handler; }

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
  RunScript run_script_;
  std::shared_ptr<EventRegistry> events_;
  Router router_;
};

}  // namespace

std::unique_ptr<PageBridge> make_page_bridge(const Context& context, Builder::Parts& parts, PageBridge::RunScript run_script,
                                             window::FindWindow find_window) {
  return std::make_unique<RouterBridge>(context, parts, std::move(run_script), std::move(find_window));
}

}  // namespace shell::gtk
