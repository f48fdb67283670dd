#pragma once
// The program's compiled-in configuration: who it is and the one window it opens.
#include <shell/config.hpp>

namespace velmoor {

shell::AppConfig app_config();

}  // namespace velmoor
