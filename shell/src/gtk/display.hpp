#pragma once
// Starting GTK on an X11 display, and the process's own command line.
#include <shell/expected.hpp>

#include <string>
#include <vector>

namespace shell::gtk {

// The process's arguments, program name first, read from the system.
std::vector<std::string> command_line();

// Starts GTK on X11 (also under Wayland, through XWayland: global key grabs and
// window placement need X11). Fails when no display can be opened.
Expected<void> open_display(const std::vector<std::string>& args);

}  // namespace shell::gtk
