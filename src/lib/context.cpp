#include "context.hpp"

#include "app_config.hpp"
#include "embedded_assets.hpp"
#include "page_permissions.hpp"

namespace velmoor {

shell::Expected<shell::Context> build_context() {
  shell::Context context;
  context.config = app_config();
  context.assets = embedded_assets();
  // The page document must be there: every unknown path falls back to it.
  if (!context.assets.find("/index.html")) return shell::Unexpected("the embedded page has no /index.html");
  context.permissions = make_permission_set();
  return context;
}

}  // namespace velmoor
