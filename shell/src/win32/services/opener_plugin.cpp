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

std::optional<std::string> shell_open(const std::wstring& file, const std::wstring& parameters = {}) {
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(),
                                                              parameters.empty() ? nullptr : parameters.c_str(),
                                                              nullptr, SW_SHOWNORMAL));
  if (result <= 32) return "the system could not open it (ShellExecute error " + std::to_string(result) + ")";
  return std::nullopt;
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
      return answer(url, launch_(url));
    }
    if (command == "open_path") {
      const auto path = args::get<std::string>(args, "path", "opener.open_path");
      return answer(path, shell_open(win32::widen(path)));
    }
    if (command == "reveal_item_in_dir") {
      const auto path = args::get<std::string>(args, "path", "opener.reveal_item_in_dir");
      return answer(path, shell_open(L"explorer.exe", L"/select,\"" + win32::widen(path) + L"\""));
    }
    return std::nullopt;
  }

 private:
  static InvokeResult answer(const std::string& what, const std::optional<std::string>& error) {
    if (error) return InvokeResult::error(InvokeError::failed("cannot open \"" + what + "\": " + *error));
    return InvokeResult::ok();
  }

  UrlLauncher launch_;
};

}  // namespace

UrlLauncher default_url_launcher() { return win32::open_https_address; }

std::shared_ptr<Plugin> make_opener_plugin(UrlLauncher launch) {
  return std::make_shared<OpenerPlugin>(launch ? std::move(launch) : default_url_launcher());
}

}  // namespace shell
