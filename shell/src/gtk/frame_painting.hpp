#pragma once
// How a window's frames reach the X server.
//
// The web view paints its whole frame on every update. GTK's double buffer has the X
// server allocate, clear and copy a window-sized pixmap for each frame: for an
// overlay the size of the monitor, 8 MB that the server's allocator often gives back
// and faults in again on the next frame. Without a compositing manager that keeps the
// server busy for most of a CPU during the board's transitions and stalls single
// frames for a second, so there frames are painted straight into the window, cleared
// first so that what the page no longer draws goes away.
//
// With a compositing manager the double buffer stays: the manager reads the window
// at any time, and must never see a frame half painted.
#include <gtk/gtk.h>

namespace shell::gtk {

// Applies the rule to `window` now and whenever the screen's compositing changes.
void paint_frames_for_screen(GtkWindow* window);

}  // namespace shell::gtk
