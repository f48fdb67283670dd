#pragma once
// The two services the program registers with the shell, with default settings.
#include <shell/plugin.hpp>

#include <memory>

namespace velmoor {

std::shared_ptr<shell::Plugin> make_shortcut_service();
std::shared_ptr<shell::Plugin> make_url_opener();

}  // namespace velmoor
