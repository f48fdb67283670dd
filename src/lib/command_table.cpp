#include "command_table.hpp"

#include "hook/set_mouse_hook_button.hpp"

namespace velmoor {

shell::CommandTable host_command_table() {
  return [](std::string_view command, const shell::Json& args) { return hook_command(command, args); };
}

}  // namespace velmoor
