#include "painting.hpp"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace shell::gtk {

namespace {

constexpr const char* cpu_painting_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool has_gpu_render_node() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace

void prefer_cpu_painting_without_gpu() {
  if (g_getenv(cpu_painting_variable) || has_gpu_render_node()) return;
  g_setenv(cpu_painting_variable, "1", FALSE);
}

}  // namespace shell::gtk
