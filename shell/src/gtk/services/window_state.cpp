#include "window_state.hpp"

#include <gdk/gdkx.h>

#include <climits>

namespace shell::window {

namespace {

constexpr const char* state_key = "shell-window-state";

// A size the window manager has granted ends the pending request.
gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (state->requested_size && state->requested_size->width == event->width &&
      state->requested_size->height == event->height)
    state->requested_size.reset();
  return FALSE;
}

}  // namespace

State& state_of(GtkWindow* window) {
  if (auto* existing = static_cast<State*>(g_object_get_data(G_OBJECT(window), state_key))) return *existing;
  auto* state = new State;
  // The window owns the state from here on and deletes it when it is finalized.
  g_object_set_data_full(G_OBJECT(window), state_key, state, [](gpointer p) { delete static_cast<State*>(p); });
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), state);
  return *state;
}

void apply_size_hints(GtkWindow* window, const State& state) {
  GdkGeometry geometry{};
  int mask = 0;
  if (state.pinned) {
    geometry.min_width = geometry.max_width = state.pin.width;
    geometry.min_height = geometry.max_height = state.pin.height;
    mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else {
    const auto& c = state.constraints;
    if (c.min_width || c.min_height) {
      geometry.min_width = c.min_width.value_or(1);
      geometry.min_height = c.min_height.value_or(1);
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (c.max_width || c.max_height) {
      geometry.max_width = c.max_width.value_or(SHRT_MAX);
      geometry.max_height = c.max_height.value_or(SHRT_MAX);
      mask |= GDK_HINT_MAX_SIZE;
    }
  }
  // A size request would act as a second minimum that the hints cannot lift.
  gtk_widget_set_size_request(GTK_WIDGET(window), -1, -1);
  gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

void show(GtkWindow* window) {
  if (gtk_widget_get_visible(GTK_WIDGET(window))) return;
  const State& state = state_of(window);
  const auto restore = [&] {
    if (state.saved_position) gtk_window_move(window, state.saved_position->first, state.saved_position->second);
    if (state.keep_above) gtk_window_set_keep_above(window, *state.keep_above);
  };
  // Before mapping, for the window manager's placement, and again after, for a
  // window manager that placed it anyway.
  restore();
  gtk_widget_show(GTK_WIDGET(window));
  restore();
}

void focus(GtkWindow* window) {
  // The X server's time, not "now": window managers refuse focus to a stale or
  // missing timestamp.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  const guint32 time = gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window, time);
}

}  // namespace shell::window

namespace shell {

void set_window_size_constraints(GtkWindow* window, const SizeConstraints& constraints) {
  auto& state = window::state_of(window);
  state.constraints = constraints;
  window::apply_size_hints(window, state);
}

}  // namespace shell
