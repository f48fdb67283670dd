#pragma once
// The shell's services, each a plugin owning one command namespace: "global_shortcut"
// (system-wide key chords) and "opener" (the system's default handler for addresses).
// Each backend implements them for its platform.
#include <shell/plugin.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace shell {

std::shared_ptr<Plugin> make_global_shortcut_plugin();

// Hands an address to the system's default handler; gives an error text on failure.
using UrlLauncher = std::function<std::optional<std::string>(const std::string& uri)>;
UrlLauncher default_url_launcher();

// `opener.open_url` admits only addresses of the permission set's URL scope.
std::shared_ptr<Plugin> make_opener_plugin(UrlLauncher launch = default_url_launcher());

}  // namespace shell
