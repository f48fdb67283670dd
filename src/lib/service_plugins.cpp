#include "service_plugins.hpp"

#include <shell/services.hpp>

namespace velmoor {

// Default settings: no shortcut registered at start, no native handler; the
// opener launches the system's default handler within the permission set's scope.
std::shared_ptr<shell::Plugin> make_shortcut_service() { return shell::make_global_shortcut_plugin(); }
std::shared_ptr<shell::Plugin> make_url_opener() { return shell::make_opener_plugin(); }

}  // namespace velmoor
