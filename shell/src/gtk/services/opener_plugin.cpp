// The "opener" plugin: hands addresses and paths to the system's default handlers.
#include "../gref.hpp"

#include <shell/args.hpp>
#include <shell/permissions.hpp>
#include <shell/services.hpp>

#include <gio/gio.h>

namespace shell {

namespace {

Expected<void> launch_default(const std::string& uri) {
  gtk::GErrorPtr error;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.put())) return {};
  return Unexpected(error ? error.get()->message : "no handler");
}

std::string file_uri(const std::string& path) {
  auto file = gtk::GRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
  gtk::GChars uri(g_file_get_uri(file.get()));
  return uri ? std::string(uri.get()) : std::string();
}

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(UrlLauncher launch) : launch_(std::move(launch)) {}

  std::string_view name() const override { return "opener"; }
  std::span<const Command> commands() const override { return commands_; }

 private:
  InvokeResult open_url(const Json& args, const InvokeContext& ctx) {
    const auto url = args::get<std::string>(args, "url", "opener.open_url");
    if (!ctx.permissions.url_scope().admits(url))
      return InvokeResult::error(InvokeError::failed("opening \"" + url + "\" is not allowed by the URL scope"));
    return launched(url);
  }

  InvokeResult open_path(const Json& args, const InvokeContext&) {
    return launched(file_uri(args::get<std::string>(args, "path", "opener.open_path")));
  }

  InvokeResult reveal_item_in_dir(const Json& args, const InvokeContext&) {
    const auto path = args::get<std::string>(args, "path", "opener.reveal_item_in_dir");
    gtk::GChars folder(g_path_get_dirname(path.c_str()));
    return launched(file_uri(folder.get()));
  }

  InvokeResult launched(const std::string& uri) {
    if (auto done = launch_(uri); !done)
      return InvokeResult::error(InvokeError::failed("cannot open \"" + uri + "\": " + done.error()));
    return InvokeResult::ok();
  }

  UrlLauncher launch_;
  const Command commands_[3] = {
      bind_command("open_url", this, &OpenerPlugin::open_url),
      bind_command("open_path", this, &OpenerPlugin::open_path),
      bind_command("reveal_item_in_dir", this, &OpenerPlugin::reveal_item_in_dir),
  };
};

}  // namespace

UrlLauncher default_url_launcher() { return launch_default; }

std::shared_ptr<Plugin> make_opener_plugin(UrlLauncher launch) {
  return std::make_shared<OpenerPlugin>(launch ? std::move(launch) : default_url_launcher());
}

}  // namespace shell
