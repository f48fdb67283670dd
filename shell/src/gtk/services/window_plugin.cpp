// The "window" plugin: queries and operations on the calling page's window.
#include "../gref.hpp"
#include "window_state.hpp"

#include <shell/args.hpp>
#include <shell/services.hpp>

#include <climits>
#include <cmath>

namespace shell {

namespace {

using window::Size;
using window::State;

// Sizes and positions beyond this are not X11 window coordinates.
constexpr double coordinate_limit = SHRT_MAX;

Json point(int x, int y) { return {{"x", x}, {"y", y}}; }
Json size(int w, int h) { return {{"width", w}, {"height", h}}; }

Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle r{};
  gdk_monitor_get_geometry(monitor, &r);
  const int s = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? Json(model) : Json(nullptr)},
          {"position", point(r.x * s, r.y * s)},
          {"size", size(r.width * s, r.height * s)},
          {"scaleFactor", s}};
}

class WindowPlugin final : public Plugin {
 public:
  explicit WindowPlugin(WindowResolver resolve) : resolve_(std::move(resolve)) {}

  std::string_view name() const override { return "window"; }
  bool has_command(std::string_view command) const override { return find_operation(command) != nullptr; }

  std::optional<InvokeResult> handle(std::string_view command, const Json& args, const InvokeContext& ctx) override {
    const std::string full = "window." + std::string(command);
    const auto op = find_operation(command);
    if (!op) return std::nullopt;
    GtkWindow* window = resolve_ ? resolve_(ctx.caller.window_label) : nullptr;
    if (!window)
      return InvokeResult::error(InvokeError::failed("window `" + ctx.caller.window_label + "` does not exist"));
    return (this->*op)(Call{window, args::Reader(args, full), ctx.caller.window_label});
  }

 private:
  struct Call {
    GtkWindow* window;
    args::Reader args;
    const std::string& label;

    int scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))); }
    GdkWindow* gdk() const { return gtk_widget_get_window(GTK_WIDGET(window)); }
    bool visible() const { return gtk_widget_get_visible(GTK_WIDGET(window)); }
  };
  using Operation = InvokeResult (WindowPlugin::*)(const Call&);

  static Operation find_operation(std::string_view command) {
    static const std::pair<std::string_view, Operation> table[] = {
        {"current_monitor", &WindowPlugin::current_monitor},
        {"primary_monitor", &WindowPlugin::primary_monitor},
        {"available_monitors", &WindowPlugin::available_monitors},
        {"scale_factor", &WindowPlugin::scale_factor},
        {"inner_size", &WindowPlugin::inner_size},
        {"outer_size", &WindowPlugin::outer_size},
        {"inner_position", &WindowPlugin::inner_position},
        {"outer_position", &WindowPlugin::outer_position},
        {"is_visible", &WindowPlugin::is_visible},
        {"is_decorated", &WindowPlugin::is_decorated},
        {"is_resizable", &WindowPlugin::is_resizable},
        {"is_focused", &WindowPlugin::is_focused},
        {"is_maximized", &WindowPlugin::is_maximized},
        {"is_minimized", &WindowPlugin::is_minimized},
        {"is_fullscreen", &WindowPlugin::is_fullscreen},
        {"title", &WindowPlugin::title},
        {"set_size_constraints", &WindowPlugin::set_size_constraints},
        {"set_size", &WindowPlugin::set_size},
        {"set_position", &WindowPlugin::set_position},
        {"set_decorations", &WindowPlugin::set_decorations},
        {"set_resizable", &WindowPlugin::set_resizable},
        {"set_always_on_top", &WindowPlugin::set_always_on_top},
        {"hide", &WindowPlugin::hide},
        {"show", &WindowPlugin::show},
        {"set_focus", &WindowPlugin::set_focus},
        {"close", &WindowPlugin::close},
        {"minimize", &WindowPlugin::minimize},
        {"unminimize", &WindowPlugin::unminimize},
        {"maximize", &WindowPlugin::maximize},
        {"unmaximize", &WindowPlugin::unmaximize},
        {"set_fullscreen", &WindowPlugin::set_fullscreen},
        {"set_title", &WindowPlugin::set_title},
        {"set_cursor_icon", &WindowPlugin::set_cursor_icon},
        {"set_effects", &WindowPlugin::set_effects},
    };
    for (const auto& [name, op] : table)
      if (name == command) return op;
    return nullptr;
  }

  // ---- queries

  InvokeResult current_monitor(const Call& c) {
    GdkWindow* gdk = c.gdk();
    if (!gdk) return InvokeResult::ok(nullptr);  // not realized: no monitor known
    return InvokeResult::ok(monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk)));
  }

  InvokeResult primary_monitor(const Call& c) {
    return InvokeResult::ok(monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(c.window)))));
  }

  InvokeResult available_monitors(const Call& c) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(c.window));
    Json all = Json::array();
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
      all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return InvokeResult::ok(std::move(all));
  }

  InvokeResult scale_factor(const Call& c) { return InvokeResult::ok(c.scale()); }

  InvokeResult inner_size(const Call& c) {
    int w = 0, h = 0;
    gtk_window_get_size(c.window, &w, &h);
    return InvokeResult::ok(size(w * c.scale(), h * c.scale()));
  }

  InvokeResult outer_size(const Call& c) {
    if (!c.gdk()) return inner_size(c);
    GdkRectangle r{};
    gdk_window_get_frame_extents(c.gdk(), &r);
    return InvokeResult::ok(size(r.width * c.scale(), r.height * c.scale()));
  }

  InvokeResult inner_position(const Call& c) {
    int x = 0, y = 0;
    if (c.gdk()) gdk_window_get_origin(c.gdk(), &x, &y);
    return InvokeResult::ok(point(x * c.scale(), y * c.scale()));
  }

  InvokeResult outer_position(const Call& c) {
    int x = 0, y = 0;
    gtk_window_get_position(c.window, &x, &y);
    return InvokeResult::ok(point(x * c.scale(), y * c.scale()));
  }

  InvokeResult is_visible(const Call& c) { return InvokeResult::ok(c.visible()); }
  InvokeResult is_decorated(const Call& c) { return InvokeResult::ok(bool(gtk_window_get_decorated(c.window))); }
  InvokeResult is_resizable(const Call& c) {
    return InvokeResult::ok(!window::state_of(c.window).pinned && gtk_window_get_resizable(c.window));
  }
  InvokeResult is_focused(const Call& c) { return InvokeResult::ok(bool(gtk_window_is_active(c.window))); }
  InvokeResult is_maximized(const Call& c) { return InvokeResult::ok(bool(gtk_window_is_maximized(c.window))); }
  InvokeResult is_minimized(const Call& c) { return InvokeResult::ok(has_state(c, GDK_WINDOW_STATE_ICONIFIED)); }
  InvokeResult is_fullscreen(const Call& c) { return InvokeResult::ok(has_state(c, GDK_WINDOW_STATE_FULLSCREEN)); }
  InvokeResult title(const Call& c) {
    const char* t = gtk_window_get_title(c.window);
    return InvokeResult::ok(std::string(t ? t : ""));
  }

  static bool has_state(const Call& c, GdkWindowState flag) {
    return c.gdk() && (gdk_window_get_state(c.gdk()) & flag) != 0;
  }

  // ---- changes that the page makes

  InvokeResult set_size_constraints(const Call& c) {
    const auto k = c.args.object("constraints");
    auto limit = [&](std::string_view name) -> std::optional<int> {
      auto v = k.optional<double>(name);
      if (!v) return std::nullopt;
      if (*v < 0 || *v > coordinate_limit) k.fail(name, "expected a size from 0 to 32767 logical pixels");
      return static_cast<int>(std::lround(*v));
    };
    SizeConstraints constraints{limit("minWidth"), limit("minHeight"), limit("maxWidth"), limit("maxHeight")};
    set_window_size_constraints(c.window, constraints);
    return InvokeResult::ok();
  }

  // Physical pixels divide by the window's scale factor; logical ones pass as they are.
  static bool physical_unit(const args::Reader& v) {
    const auto unit = v.get<std::string>("unit");
    if (unit != "physical" && unit != "logical") v.fail("unit", "expected \"physical\" or \"logical\", got \"" + unit + "\"");
    return unit == "physical";
  }

  InvokeResult set_size(const Call& c) {
    const auto v = c.args.object("value");
    const double divisor = physical_unit(v) ? c.scale() : 1.0;
    auto dimension = [&](std::string_view name) {
      const double px = v.get<double>(name);
      if (px < 1 || px > coordinate_limit) v.fail(name, "expected a size from 1 to 32767 pixels");
      return std::max(1, static_cast<int>(std::lround(px / divisor)));
    };
    const Size target{dimension("width"), dimension("height")};
    auto& state = window::state_of(c.window);
    state.requested_size = target;
    if (state.pinned) {
      // Resizing is off: move the pin, or the size hints would hold the old size.
      state.pin = target;
      window::apply_size_hints(c.window, state);
    }
    gtk_window_resize(c.window, target.width, target.height);
    return InvokeResult::ok();
  }

  InvokeResult set_position(const Call& c) {
    const auto v = c.args.object("value");
    const double divisor = physical_unit(v) ? c.scale() : 1.0;
    auto coordinate = [&](std::string_view name) {
      const double px = v.get<double>(name);
      if (std::abs(px) > coordinate_limit) v.fail(name, "expected a coordinate from -32767 to 32767 pixels");
      return static_cast<int>(std::lround(px / divisor));
    };
    const int x = coordinate("x"), y = coordinate("y");
    gtk_window_move(c.window, x, y);
    return InvokeResult::ok();
  }

  InvokeResult set_decorations(const Call& c) {
    gtk_window_set_decorated(c.window, c.args.get<bool>("value"));
    return InvokeResult::ok();
  }

  // gtk_window_set_resizable(FALSE) makes GTK snap the window back to its default
  // size; pinning the current size with the size hints keeps it as it is.
  InvokeResult set_resizable(const Call& c) {
    const bool resizable = c.args.get<bool>("value");
    auto& state = window::state_of(c.window);
    if (!resizable) {
      int w = 0, h = 0;
      gtk_window_get_size(c.window, &w, &h);
      // A size asked for just before may not have reached the window yet.
      state.pin = state.requested_size.value_or(Size{w, h});
    }
    state.pinned = !resizable;
    window::apply_size_hints(c.window, state);
    return InvokeResult::ok();
  }

  InvokeResult set_always_on_top(const Call& c) {
    const bool above = c.args.get<bool>("value");
    window::state_of(c.window).keep_above = above;
    gtk_window_set_keep_above(c.window, above);
    return InvokeResult::ok();
  }

  // The window manager places a window anew when it is shown again: keep where it
  // was, and whether it was above the others, to give both back on show.
  InvokeResult hide(const Call& c) {
    if (!c.visible()) return InvokeResult::ok();
    auto& state = window::state_of(c.window);
    int x = 0, y = 0;
    gtk_window_get_position(c.window, &x, &y);
    state.saved_position = std::pair{x, y};
    if (!state.keep_above) state.keep_above = has_state(c, GDK_WINDOW_STATE_ABOVE);
    gtk_widget_hide(GTK_WIDGET(c.window));
    return InvokeResult::ok();
  }

  InvokeResult show(const Call& c) {
    window::show(c.window);
    return InvokeResult::ok();
  }

  InvokeResult set_focus(const Call& c) {
    if (!c.visible())
      return InvokeResult::error(InvokeError::failed("window `" + c.label + "` is hidden: show it before focusing it"));
    window::focus(c.window);
    return InvokeResult::ok();
  }

  // ---- operations that exist for the permission set to refuse; they work when granted

  InvokeResult close(const Call& c) {
    gtk_window_close(c.window);
    return InvokeResult::ok();
  }
  InvokeResult minimize(const Call& c) {
    gtk_window_iconify(c.window);
    return InvokeResult::ok();
  }
  InvokeResult unminimize(const Call& c) {
    gtk_window_deiconify(c.window);
    return InvokeResult::ok();
  }
  InvokeResult maximize(const Call& c) {
    gtk_window_maximize(c.window);
    return InvokeResult::ok();
  }
  InvokeResult unmaximize(const Call& c) {
    gtk_window_unmaximize(c.window);
    return InvokeResult::ok();
  }
  InvokeResult set_fullscreen(const Call& c) {
    if (c.args.get<bool>("value")) gtk_window_fullscreen(c.window);
    else gtk_window_unfullscreen(c.window);
    return InvokeResult::ok();
  }
  InvokeResult set_title(const Call& c) {
    gtk_window_set_title(c.window, c.args.get<std::string>("value").c_str());
    return InvokeResult::ok();
  }
  InvokeResult set_cursor_icon(const Call& c) {
    const auto name = c.args.get<std::string>("value");
    GdkWindow* gdk = c.gdk();
    if (!gdk) return InvokeResult::error(InvokeError::failed("window `" + c.label + "` is not realized"));
    auto cursor = gtk::GRef<GdkCursor>::adopt(gdk_cursor_new_from_name(gdk_window_get_display(gdk), name.c_str()));
    if (!cursor) c.args.fail("value", "no cursor named \"" + name + "\"");
    gdk_window_set_cursor(gdk, cursor.get());
    return InvokeResult::ok();
  }
  InvokeResult set_effects(const Call&) {
    return InvokeResult::error(InvokeError::failed("window effects are not available on X11"));
  }

  WindowResolver resolve_;
};

}  // namespace

std::shared_ptr<Plugin> make_window_plugin(WindowResolver resolve) {
  return std::make_shared<WindowPlugin>(std::move(resolve));
}

}  // namespace shell
