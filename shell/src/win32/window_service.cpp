#include "window_service.hpp"

namespace shell::win32 {

namespace {

// Until the shared window rules are in, the module answers "not found" for every
// operation: the page's window operations then fail visibly instead of half working.
class PendingWindowService final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }
  bool has_command(std::string_view) const override { return false; }
  std::optional<InvokeResult> handle(std::string_view, const Json&, const InvokeContext&) override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<Plugin> make_window_service(WindowLookup) { return std::make_shared<PendingWindowService>(); }

void configure_window_service(window::NativeWindow&, const WindowConfig&) {}

}  // namespace shell::win32
