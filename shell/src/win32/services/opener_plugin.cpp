// The "opener" plugin on Windows: addresses and paths to the system's default handlers.
#include "../wide.hpp"
#include "url_launcher.hpp"

#include <shell/args.hpp>
#include <shell/permissions.hpp>
#include <shell/services.hpp>

#include <windows.h>
#include <shellapi.h>

namespace shell {

namespace {

Expected<void> shell_open(const std::wstring& file, const std::wstring& parameters = {}) {
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(),
                                                              parameters.empty() ? nullptr : parameters.c_str(),
                                                              nullptr, SW_SHOWNORMAL));
  // Values up to 32 are errors.
  if (result <= 32) return Unexpected("the system could not open it (ShellExecute error " + std::to_string(result) + ")");
  return {};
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
    return answer(url, launch_(url));
  }

  InvokeResult open_path(const Json& args, const InvokeContext&) {
    const auto path = args::get<std::string>(args, "path", "opener.open_path");
    return answer(path, shell_open(win32::widen(path)));
  }

  InvokeResult reveal_item_in_dir(const Json& args, const InvokeContext&) {
    const auto path = args::get<std::string>(args, "path", "opener.reveal_item_in_dir");
    return answer(path, shell_open(L"explorer.exe", L"/select,\"" + win32::widen(path) + L"\""));
  }

  static InvokeResult answer(const std::string& what, const Expected<void>& done) {
    if (!done) return InvokeResult::error(InvokeError::failed("cannot open \"" + what + "\": " + done.error()));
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

UrlLauncher default_url_launcher() { return win32::open_https_address; }

std::shared_ptr<Plugin> make_opener_plugin(UrlLauncher launch) {
  return std::make_shared<OpenerPlugin>(launch ? std::move(launch) : default_url_launcher());
}

}  // namespace shell
