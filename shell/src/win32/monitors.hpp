#pragma once
// The monitors as the window operations report them: physical pixels (the process is
// per-monitor DPI aware) and each monitor's own scale factor.
#include "../window/native_window.hpp"

#include <windows.h>

#include <optional>
#include <vector>

namespace shell::win32 {

// Physical pixels per logical pixel at `dpi` (96 is 1.0).
inline double scale_for_dpi(UINT dpi) { return dpi > 0 ? dpi / 96.0 : 1.0; }

std::optional<window::Monitor> describe_monitor(HMONITOR monitor);
std::vector<window::Monitor> all_monitors();

// Per-monitor awareness for this process. The manifest gives it from the start; this
// call is the fallback when it did not (its failure, e.g. "already set", is harmless).
void ensure_per_monitor_dpi_awareness();

}  // namespace shell::win32
