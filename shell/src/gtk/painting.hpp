#pragma once
// How the web engine paints, chosen before its first process starts.

namespace shell::gtk {

// Without a GPU render node, the engine's GPU painting runs on the software GL
// driver, which paints the board's thousands of shapes much slower than the
// engine's own CPU painter (a calibration's processor time falls by about a third
// at 5,476 cells under Xvfb). Then the CPU painter is asked for, through the
// environment the web process inherits, unless the user has chosen either way.
// Must run before any other thread reads the environment.
void prefer_cpu_painting_without_gpu();

}  // namespace shell::gtk
