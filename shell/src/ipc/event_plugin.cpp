// The "event" plugin: the page's side of the event registry.
#include <shell/args.hpp>
#include <shell/events.hpp>

namespace shell {

namespace {

class EventPlugin final : public Plugin {
 public:
  explicit EventPlugin(std::shared_ptr<EventRegistry> registry) : registry_(std::move(registry)) {}

  std::string_view name() const override { return "event"; }
  bool has_command(std::string_view command) const override {
    return command == "listen" || command == "unlisten" || command == "emit";
  }

  std::optional<InvokeResult> handle(std::string_view command, const Json& args, const InvokeContext& ctx) override {
    if (command == "listen") {
      args::Reader r(args, "event.listen");
      auto event = event_name(r);
      auto handler = r.get<std::int64_t>("handler");
      if (handler <= 0) r.fail("handler", "expected a callback id (a positive integer)");
      return InvokeResult::ok(registry_->listen(ctx.caller.webview_label, std::move(event), handler));
    }
    if (command == "unlisten") {
      args::Reader r(args, "event.unlisten");
      auto event = event_name(r);
      auto id = r.get<std::int64_t>("eventId");
      if (!registry_->unlisten(ctx.caller.webview_label, event, id))
        return InvokeResult::error(InvokeError::failed("no subscription " + std::to_string(id) + " to event `" + event +
                                                       "` in this page"));
      return InvokeResult::ok();
    }
    if (command == "emit") {
      args::Reader r(args, "event.emit");
      auto event = event_name(r);
      registry_->emit(event, r.optional<Json>("payload").value_or(nullptr));
      return InvokeResult::ok();
    }
    return std::nullopt;
  }

 private:
  static std::string event_name(const args::Reader& r) {
    auto event = r.get<std::string>("event");
    if (!is_valid_event_name(event))
      r.fail("event", "an event name is non-empty and holds only letters, digits, '-', '/', ':' and '_'");
    return event;
  }

  std::shared_ptr<EventRegistry> registry_;
};

}  // namespace

std::shared_ptr<Plugin> make_event_plugin(std::shared_ptr<EventRegistry> registry) {
  return std::make_shared<EventPlugin>(std::move(registry));
}

}  // namespace shell
