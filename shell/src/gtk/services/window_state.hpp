#pragma once
// What the window plugin remembers about one window, kept on the GtkWindow itself
// so that it lives and dies with it.
#include <shell/services.hpp>

#include <optional>

namespace shell::window {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct State {
  SizeConstraints constraints;          // logical px, as last set
  bool pinned = false;                  // resizing off: min = max = pin
  Size pin;                             // logical px
  std::optional<Size> requested_size;   // last size asked for, until the window has it
  std::optional<std::pair<int, int>> saved_position;  // frame's top-left, before hiding
  std::optional<bool> keep_above;       // as last set through the plugin
};

// The state of a window, made on first use.
State& state_of(GtkWindow* window);

// Gives the window the size hints of its state: the pin while resizing is off,
// otherwise its constraints.
void apply_size_hints(GtkWindow* window, const State& state);

// Shows a hidden window where it was before hiding, above the others if it was:
// the window manager would otherwise place it anew.
void show(GtkWindow* window);

// Gives a shown window the keyboard focus.
void focus(GtkWindow* window);

}  // namespace shell::window
