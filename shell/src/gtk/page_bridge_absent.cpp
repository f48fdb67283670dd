// Stand-in while the build has no bridge library: pages get no bridge object,
// every message is refused, and only the shell's own origin may be loaded.
#include "page_bridge.hpp"

#include "web_context.hpp"

namespace shell::gtk {

namespace {

class NoBridge final : public PageBridge {
 public:
  std::string_view script() const override { return {}; }
  std::string_view handler_name() const override { return "shell"; }
  InvokeResult handle(std::string_view, const Caller&) override {
    return InvokeResult::error(InvokeError{InvokeError::Kind::not_found, "this build has no page commands"});
  }
  void emit(std::string_view, const Json&) override {}
  void forget_webview(std::string_view) override {}
  Navigation decide(std::string_view uri, bool, bool new_window) const override {
    return !new_window && is_asset_origin(uri) ? Navigation::allow : Navigation::refuse;
  }
  void start(const AppHandle&) override {}
  void stop() override {}
};

}  // namespace

std::unique_ptr<PageBridge> make_page_bridge(const Context&, Builder::Parts&, PageBridge::RunScript) {
  return std::make_unique<NoBridge>();
}

}  // namespace shell::gtk
