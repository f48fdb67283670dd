#pragma once
// A service of the shell (global shortcuts, URL opener, ...): it owns the commands
// of one namespace, e.g. `global_shortcut.register`.
#include <shell/invoke.hpp>

#include <functional>
#include <optional>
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

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;  // the command namespace, e.g. "opener"
  // Whether the plugin has `command` (the part after "name."). The router asks
  // this before the permission set, so a call of an operation that does not exist
  // is answered "not found" whatever the grants.
  virtual bool has_command(std::string_view command) const = 0;
  // `command` is the part after "name.". Gives nothing for a command the plugin lacks.
  virtual std::optional<InvokeResult> handle(std::string_view command, const Json& args, const InvokeContext& ctx) = 0;
  // Called once on the main thread when the application starts and stops.
  virtual void start(const AppHandle&) {}
  virtual void stop() {}
};

// The program's own commands: gives nothing for a command that is not the program's.
using CommandTable = std::function<std::optional<InvokeResult>(std::string_view command, const Json& args)>;

}  // namespace shell
