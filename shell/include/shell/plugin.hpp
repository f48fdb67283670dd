#pragma once
// A service of the shell (global shortcuts, URL opener, ...): it owns the commands
// of one namespace, e.g. `global_shortcut.register`.
#include <shell/invoke.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

class AppHandle;
class PermissionSet;

// What a command handler may use besides its arguments.
struct InvokeContext {
  const Caller& caller;
  const PermissionSet& permissions;            // e.g. for the opener's URL scope
  std::function<void(int channel_id, Json payload)> send_to_channel;  // main thread only
};

// One command of a plugin: its name (the part after "namespace.") and its handler.
struct Command {
  std::string_view name;  // a literal, or text the plugin holds
  std::function<InvokeResult(const Json& args, const InvokeContext& ctx)> run;
};

// A command run by a member function of `plugin`, which must outlive the command.
template <typename P>
Command bind_command(std::string_view name, P* plugin, InvokeResult (P::*handler)(const Json&, const InvokeContext&)) {
  return {name, [plugin, handler](const Json& args, const InvokeContext& ctx) { return (plugin->*handler)(args, ctx); }};
}

class Plugin {
 public:
  Plugin() = default;
  Plugin(const Plugin&) = delete;  // handlers may hold the plugin's `this`
  Plugin& operator=(const Plugin&) = delete;
  virtual ~Plugin() = default;

  virtual std::string_view name() const = 0;  // the command namespace, e.g. "opener"
  // Every command of the plugin, each named once. The router looks a call up here
  // before it asks the permission set, so a call of an operation that does not
  // exist is answered "not found" whatever the grants.
  virtual std::span<const Command> commands() const = 0;
  // The command of that name (the part after "name."), or nullptr.
  const Command* find(std::string_view command) const;

  // The page of that web view has gone (reload, crash, navigation, close): drops
  // whatever it registered. Main thread.
  virtual void forget_page(std::string_view /*webview_label*/) {}

  // Called once on the main thread when the application starts and stops.
  virtual void start(const AppHandle&) {}
  virtual void stop() {}
};

// The program's own commands: gives nothing for a command that is not the program's.
using CommandTable = std::function<std::optional<InvokeResult>(std::string_view command, const Json& args)>;

}  // namespace shell
