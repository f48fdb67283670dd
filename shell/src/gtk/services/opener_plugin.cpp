// The "opener" plugin: hands addresses and paths to the system's default handlers.
#include "../gref.hpp"

#include <shell/args.hpp>
#include <shell/permissions.hpp>
#include <shell/services.hpp>

#include <gio/gio.h>

namespace shell {

namespace {

std::optional<std::string> launch_default(const std::string& uri) {
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return std::nullopt;
  gtk::GErrorPtr error(raw);
  return error ? std::string(error->message) : std::string("no handler");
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
  bool has_command(std::string_view command) const override {
    return command == "open_url" || command == "open_path" || command == "reveal_item_in_dir";
  }

  std::optional<InvokeResult> handle(std::string_view command, const Json& args, const InvokeContext& ctx) override {
    if (command == "open_url") {
      const auto url = args::get<std::string>(args, "url", "opener.open_url");
      if (!ctx.permissions.url_scope().admits(url))
        return InvokeResult::error(InvokeError::failed("opening \"" + url + "\" is not allowed by the URL scope"));
      return launched(url);
    }
    if (command == "open_path") return launched(file_uri(args::get<std::string>(args, "path", "opener.open_path")));
    if (command == "reveal_item_in_dir") {
      const auto path = args::get<std::string>(args, "path", "opener.reveal_item_in_dir");
      gtk::GChars folder(g_path_get_dirname(path.c_str()));
      return launched(file_uri(folder.get()));
    }
    return std::nullopt;
  }

 private:
  InvokeResult launched(const std::string& uri) {
    if (auto error = launch_(uri))
      return InvokeResult::error(InvokeError::failed("cannot open \"" + uri + "\": " + *error));
    return InvokeResult::ok();
  }

  UrlLauncher launch_;
};

}  // namespace

UrlLauncher default_url_launcher() { return launch_default; }

std::shared_ptr<Plugin> make_opener_plugin(UrlLauncher launch) {
  return std::make_shared<OpenerPlugin>(launch ? std::move(launch) : default_url_launcher());
}

}  // namespace shell
