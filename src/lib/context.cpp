#include "context.hpp"

#include "config.hpp"
#include "embedded_assets.hpp"

#ifdef VELMOOR_HAVE_PERMISSIONS
#include "permissions.hpp"
#endif

namespace velmoor {

std::optional<shell::Context> build_context() {
  shell::Context context;
  context.config = app_config();
  context.assets = embedded_assets();
  // The page document must be there: every unknown path falls back to it.
  if (!context.assets.find("/index.html")) return std::nullopt;
#ifdef VELMOOR_HAVE_PERMISSIONS
  context.permissions = make_permission_set();
#endif
  return context;
}

}  // namespace velmoor
