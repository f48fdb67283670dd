#include "window_state.hpp"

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

}  // namespace shell::window

namespace shell {

void set_window_size_constraints(GtkWindow* window, const SizeConstraints& constraints) {
  auto& state = window::state_of(window);
  state.constraints = constraints;
  window::apply_size_hints(window, state);
}

}  // namespace shell
