#include "command_table.hpp"

namespace velmoor {

shell::CommandTable host_command_table() {
  return [](std::string_view, const shell::Json&) -> std::optional<shell::InvokeResult> { return std::nullopt; };
}

}  // namespace velmoor
