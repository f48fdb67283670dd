#include "monitors.hpp"

#include "wide.hpp"

#include <shellscalingapi.h>

namespace shell::win32 {

std::optional<window::Monitor> describe_monitor(HMONITOR monitor) {
  if (!monitor) return std::nullopt;
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
  UINT dpi_x = 96, dpi_y = 96;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_x = 96;
  const RECT& r = info.rcMonitor;
  window::Monitor m;
  if (info.szDevice[0]) m.name = narrow(info.szDevice);
  m.position = {r.left, r.top};
  m.size = {r.right - r.left, r.bottom - r.top};
  m.scale_factor = scale_for_dpi(dpi_x);
  return m;
}

std::vector<window::Monitor> all_monitors() {
  std::vector<window::Monitor> found;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        if (auto m = describe_monitor(monitor)) reinterpret_cast<std::vector<window::Monitor>*>(data)->push_back(*m);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void ensure_per_monitor_dpi_awareness() {
  const DPI_AWARENESS now = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
  if (now == DPI_AWARENESS_PER_MONITOR_AWARE) return;
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

}  // namespace shell::win32
