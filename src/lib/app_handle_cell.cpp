#include "app_handle_cell.hpp"

namespace velmoor {
WriteOnce<shell::AppHandle> APP_HANDLE;
}  // namespace velmoor
