#include "run.hpp"

#include "app_handle_cell.hpp"
#include "command_table.hpp"
#include "app_config.hpp"
#include "context.hpp"
#include "fatal.hpp"
#include "hook/mouse_hook_thread.hpp"
#include "service_plugins.hpp"
#include "stack_thread.hpp"

#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace velmoor {

namespace {

// Stops the program; first the user is told, where standard error reaches no one.
[[noreturn]] void stop(const std::string& message) {
  shell::tell_user_fatal(app_config().identity.product_name, message);
  fatal(message);
}

template <typename Make>
std::shared_ptr<shell::Plugin> build_service(const char* what, Make make) {
  try {
    if (auto service = make()) return service;
    stop(std::string("cannot build the ") + what);
  } catch (const std::exception& e) {
    stop(std::string("cannot build the ") + what + ": " + e.what());
  }
}

}  // namespace

void run() {
  // The services, the page's host commands and the hook's start go to the shell first;
  // a service that cannot be built stops the program before any window opens.
  shell::Builder builder;
  builder.plugin(build_service("global shortcut service", make_shortcut_service));
  builder.plugin(build_service("URL opener", make_url_opener));
  builder.commands(host_command_table());
  builder.setup(on_setup);

  // The generated context is large: it is built on a thread with a big stack.
  std::optional<shell::Expected<shell::Context>> context;
  const bool ran = run_on_stack_thread(context_stack_bytes, "ctx-create", [&context] {
    try {
      context = build_context();
    } catch (const std::exception& e) {
      context = shell::Unexpected(e.what());
    }
  });
  if (!ran) stop("unable to create thread with 8MiB stack");
  const std::string failed = "the generated application context failed during its creation";
  if (!context) stop(failed);
  if (!*context) stop(failed + ": " + context->error());

  if (auto ran_app = std::move(builder).run(std::move(**context)); !ran_app)
    fatal("running the application failed: " + ran_app.error());  // the shell has told the user
}

shell::Expected<void> on_setup(shell::App& app) {
  // The hook's thread reaches the application through APP_HANDLE; a second fill is
  // discarded, so the first application keeps it.
  APP_HANDLE.fill(app.handle());
  try {
    // Detached and never joined: the hook runs for the process's life. The display is
    // the one the backend opened, which --display may have chosen over $DISPLAY.
    std::thread(mouse_hook_thread, app.display_name()).detach();
  } catch (const std::exception& e) {
    stop(std::string("unable to start the mouse hook thread: ") + e.what());
  }
  return {};
}

}  // namespace velmoor
