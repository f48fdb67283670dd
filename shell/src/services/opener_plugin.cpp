#include "opener_plugin.hpp"

#include "https_address.hpp"

#include <shell/args.hpp>
#include <shell/permissions.hpp>

namespace shell::opener {

namespace {

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(std::unique_ptr<Launcher> launcher) : launcher_(std::move(launcher)) {}

  std::string_view name() const override { return "opener"; }
  std::span<const Command> commands() const override { return commands_; }

 private:
  InvokeResult open_url(const Json& args, const InvokeContext& ctx) {
    const auto text = args::get<std::string>(args, "url", "opener.open_url");
    // The scope sees, and the launcher gets, the address as written out again.
    const auto url = parse_https_address(text);
    if (!url) return InvokeResult::error(InvokeError::failed("opening \"" + text + "\" is refused: " + url.error()));
    if (!ctx.permissions.url_scope().admits(*url))
      return InvokeResult::error(InvokeError::failed("opening \"" + *url + "\" is not allowed by the URL scope"));
    return answer({*url, launcher_->open_url(*url)});
  }

  InvokeResult open_path(const Json& args, const InvokeContext&) {
    return answer(launcher_->open_path(args::get<std::string>(args, "path", "opener.open_path")));
  }

  InvokeResult reveal_item_in_dir(const Json& args, const InvokeContext&) {
    return answer(launcher_->reveal(args::get<std::string>(args, "path", "opener.reveal_item_in_dir")));
  }

  static InvokeResult answer(const Handed& handed) {
    if (!handed.done)
      return InvokeResult::error(InvokeError::failed("cannot open \"" + handed.what + "\": " + handed.done.error()));
    return InvokeResult::ok();
  }

  std::unique_ptr<Launcher> launcher_;
  const Command commands_[3] = {
      bind_command("open_url", this, &OpenerPlugin::open_url),
      bind_command("open_path", this, &OpenerPlugin::open_path),
      bind_command("reveal_item_in_dir", this, &OpenerPlugin::reveal_item_in_dir),
  };
};

}  // namespace

std::shared_ptr<Plugin> make_plugin(std::unique_ptr<Launcher> launcher) {
  return std::make_shared<OpenerPlugin>(std::move(launcher));
}

}  // namespace shell::opener
