#include "backend.hpp"

namespace shell {

Builder& Builder::plugin(std::shared_ptr<Plugin> plugin) {
  parts_.plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::commands(CommandTable table) {
  parts_.commands = std::move(table);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  parts_.setup = std::move(hook);
  return *this;
}

Expected<void> Builder::run(Context context) && {
  return detail::run_application(std::move(parts_), std::move(context));
}

}  // namespace shell
