#pragma once
#include <shell/plugin.hpp>

namespace velmoor {

// The program's own page commands. Gives nothing for a name that is not ours,
// which leaves the call to the shell and its services.
shell::CommandTable host_command_table();

}  // namespace velmoor
