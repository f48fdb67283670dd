#pragma once
// The application handle, reachable from the mouse hook's thread.
#include "write_once.hpp"

#include <shell/app_handle.hpp>

namespace velmoor {
extern WriteOnce<shell::AppHandle> APP_HANDLE;
}  // namespace velmoor
