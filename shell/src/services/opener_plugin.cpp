#include "opener_plugin.hpp"

#include "https_address.hpp"

#include <shell/args.hpp>
#include <shell/permissions.hpp>

namespace shell::opener {

namespace {

class OpenerPlugin final : public Plugin {
 public:
  OpenerPlugin(std::unique_ptr<Launcher> launcher, Now now) : launcher_(std::move(launcher)), now_(std::move(now)) {}

  std::string_view name() const override { return "opener"; }
  std::span<const Command> commands() const override { return commands_; }

 private:
  InvokeResult open_url(const Json& args, const InvokeContext& ctx) {
    const auto text = args::get<std::string>(args, "url", "opener.open_url");
    if (!text) return Unexpected(text.error());
    // The scope sees, and the launcher gets, the address as written out again.
    const auto url = parse_https_address(*text);
    if (!url) return InvokeResult::error(InvokeError::failed("opening \"" + *text + "\" is refused: " + url.error()));
    if (!ctx.permissions.url_scope().admits(*url))
      return InvokeResult::error(InvokeError::failed("opening \"" + *url + "\" is not allowed by the URL scope"));
    const auto now = now_();
    while (!recent_.empty() && now - recent_.front() >= std::chrono::seconds(1)) recent_.pop_front();
    if (recent_.size() >= max_addresses_per_second)
      return InvokeResult::error(InvokeError::failed("opening \"" + *url + "\" is refused: " +
                                                     std::to_string(max_addresses_per_second) +
                                                     " addresses were opened within the last second"));
    recent_.push_back(now);
    return answer({*url, launcher_->open_url(*url)});
  }

  InvokeResult open_path(const Json& args, const InvokeContext&) {
    const auto path = args::get<std::string>(args, "path", "opener.open_path");
    if (!path) return Unexpected(path.error());
    return answer(launcher_->open_path(*path));
  }

  InvokeResult reveal_item_in_dir(const Json& args, const InvokeContext&) {
    const auto path = args::get<std::string>(args, "path", "opener.reveal_item_in_dir");
    if (!path) return Unexpected(path.error());
    return answer(launcher_->reveal(*path));
  }

  static InvokeResult answer(const Handed& handed) {
    if (!handed.done)
      return InvokeResult::error(InvokeError::failed("cannot open \"" + handed.what + "\": " + handed.done.error()));
    return InvokeResult::ok();
  }

  std::unique_ptr<Launcher> launcher_;
  Now now_;
  std::deque<Clock::time_point> recent_;  // addresses handed on within the last second
  const Command commands_[3] = {
      bind_command("open_url", this, &OpenerPlugin::open_url),
      bind_command("open_path", this, &OpenerPlugin::open_path),
      bind_command("reveal_item_in_dir", this, &OpenerPlugin::reveal_item_in_dir),
  };
};

}  // namespace

std::shared_ptr<Plugin> make_plugin(std::unique_ptr<Launcher> launcher, Now now) {
  return std::make_shared<OpenerPlugin>(std::move(launcher), std::move(now));
}

}  // namespace shell::opener
