#include <shell/plugin.hpp>

namespace shell {

const Command* Plugin::find(std::string_view command) const {
  for (const Command& c : commands())
    if (c.name == command) return &c;
  return nullptr;
}

}  // namespace shell
