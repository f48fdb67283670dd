#pragma once
// The operations the program's page may call, compiled in.
#include <shell/permissions.hpp>

#include <string_view>
#include <vector>

namespace velmoor {

// Everything granted, for window `main` and the local page only.
shell::PermissionSet make_permission_set();

// The shell's default sets of its own modules: application information, events
// and the window queries.
const std::vector<std::string_view>& default_module_operations();

// Granted one by one: what the page changes on its window, its shortcut and the
// opener.
const std::vector<std::string_view>& explicit_operations();

}  // namespace velmoor
