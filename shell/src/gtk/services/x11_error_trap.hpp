#pragma once
// Catches the X errors of the requests made while it lives, instead of GDK's
// default handler ending the process.
#include <gdk/gdkx.h>

#include <utility>

namespace shell::x11 {

class ErrorTrap {
 public:
  explicit ErrorTrap(GdkDisplay* display) : display_(display) { gdk_x11_display_error_trap_push(display_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  ~ErrorTrap() {
    if (display_) gdk_x11_display_error_trap_pop_ignored(display_);
  }
  // Waits for the server to have handled the requests; gives the first error code, or 0.
  int pop() { return gdk_x11_display_error_trap_pop(std::exchange(display_, nullptr)); }

 private:
  GdkDisplay* display_;
};

}  // namespace shell::x11
