#include "native_window.hpp"

#include "gref.hpp"

#include <gdk/gdkx.h>

#include <cmath>

namespace shell::gtk {

namespace {

std::optional<window::Monitor> monitor_of(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  GdkRectangle r{};
  gdk_monitor_get_geometry(monitor, &r);
  const int s = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return window::Monitor{model ? std::optional<std::string>(model) : std::nullopt,
                         {r.x * s, r.y * s},
                         {r.width * s, r.height * s},
                         static_cast<double>(s)};
}

}  // namespace

int NativeWindow::logical(int physical) const {
  // GTK counts whole logical pixels: a physical length that is not a multiple of the
  // (whole) scale, e.g. 1001 at 2, rounds here, halves away from zero.
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale()));
}

std::optional<window::Monitor> NativeWindow::current_monitor() const {
  if (!gdk()) return std::nullopt;  // not realized: no monitor known
  return monitor_of(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk()), gdk()));
}

std::optional<window::Monitor> NativeWindow::primary_monitor() const {
  return monitor_of(gdk_display_get_primary_monitor(gtk_widget_get_display(widget())));
}

std::vector<window::Monitor> NativeWindow::monitors() const {
  GdkDisplay* display = gtk_widget_get_display(widget());
  std::vector<window::Monitor> all;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (auto m = monitor_of(gdk_display_get_monitor(display, i))) all.push_back(std::move(*m));
  return all;
}

window::PhysicalSize NativeWindow::inner_size() const {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return {physical(w), physical(h)};
}

window::PhysicalSize NativeWindow::outer_size() const {
  if (!gdk()) return inner_size();
  GdkRectangle r{};
  gdk_window_get_frame_extents(gdk(), &r);
  return {physical(r.width), physical(r.height)};
}

window::PhysicalPoint NativeWindow::inner_position() const {
  int x = 0, y = 0;
  if (gdk()) gdk_window_get_origin(gdk(), &x, &y);
  return {physical(x), physical(y)};
}

window::PhysicalPoint NativeWindow::outer_position() const {
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  return {physical(x), physical(y)};
}

std::string NativeWindow::title() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}

void NativeWindow::set_size_limits(const window::PhysicalLimits& limits) {
  GdkGeometry geometry{};
  int mask = 0;
  if (limits.min) {
    geometry.min_width = logical(limits.min->width);
    geometry.min_height = logical(limits.min->height);
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (limits.max) {
    geometry.max_width = logical(limits.max->width);
    geometry.max_height = logical(limits.max->height);
    mask |= GDK_HINT_MAX_SIZE;
  }
  // A size request would act as a second minimum that the hints cannot lift.
  gtk_widget_set_size_request(widget(), -1, -1);
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

void NativeWindow::resize(window::PhysicalSize inner) { gtk_window_resize(window_, logical(inner.width), logical(inner.height)); }

// gtk_window_move places the frame's top-left, which is what outer_position reads.
void NativeWindow::move(window::PhysicalPoint outer) { gtk_window_move(window_, logical(outer.x), logical(outer.y)); }

void NativeWindow::focus() {
  // The X server's time, not "now": window managers refuse focus to a stale or
  // missing timestamp.
  GdkWindow* gdk_window = gdk();
  const guint32 time = gdk_window && GDK_IS_X11_WINDOW(gdk_window) ? gdk_x11_get_server_time(gdk_window) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window_, time);
}

void NativeWindow::set_minimized(bool minimized) {
  if (minimized) gtk_window_iconify(window_);
  else gtk_window_deiconify(window_);
}

void NativeWindow::set_maximized(bool maximized) {
  if (maximized) gtk_window_maximize(window_);
  else gtk_window_unmaximize(window_);
}

void NativeWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
}

window::CursorChange NativeWindow::set_cursor(std::string_view name) {
  GdkWindow* gdk_window = gdk();
  if (!gdk_window) return window::CursorChange::not_realized;
  auto cursor = GRef<GdkCursor>::adopt(gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), std::string(name).c_str()));
  if (!cursor) return window::CursorChange::unknown_name;
  gdk_window_set_cursor(gdk_window, cursor.get());
  return window::CursorChange::set;
}

}  // namespace shell::gtk
