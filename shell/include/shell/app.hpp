#pragma once
// Builds and runs an application: services, the program's own commands, a setup
// hook, then the windows of the context and the event loop.
#include <shell/app_handle.hpp>
#include <shell/config.hpp>
#include <shell/expected.hpp>
#include <shell/plugin.hpp>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace shell {

// The running application, as the setup hook sees it.
class App {
 public:
  virtual ~App() = default;
  virtual AppHandle handle() const = 0;
  virtual const Context& context() const = 0;
  // The display the application's windows are on, as a name that a new connection
  // of the platform opens (X11: what GTK opened, from --display or $DISPLAY, such
  // as ":1"). Empty where the platform has no such name.
  virtual std::string display_name() const = 0;
};

// Fails with the reason the application cannot go on.
using SetupHook = std::function<Expected<void>(App&)>;

class Builder {
 public:
  Builder& plugin(std::shared_ptr<Plugin> plugin);
  Builder& commands(CommandTable table);
  Builder& setup(SetupHook hook);

  // Opens the display, creates the windows that the configuration creates at
  // start and starts loading their pages, calls the setup hook once from the
  // running event loop, then serves events until the last window has closed.
  // Fails with the error's description when building or running fails; where
  // standard error reaches no one (Windows), the user has been told already.
  Expected<void> run(Context context) &&;

  // What the program adds to the shell: its plugins, its own commands and the setup hook.
  struct Extensions {
    std::vector<std::shared_ptr<Plugin>> plugins;
    CommandTable commands;
    SetupHook setup;
  };

 private:
  Extensions extensions_;
};

// Tells the user that the program has to stop, and why, where standard error reaches
// no one: on Windows a message box in the user's language, answered before this
// returns. On Linux it does nothing: the line on standard error is the report.
void tell_user_fatal(std::string_view product, std::string_view what);

}  // namespace shell
