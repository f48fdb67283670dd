#include "window.hpp"

#include "frame_painting.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace shell::gtk {

namespace {

void set_icon(GtkWindow* window, const Icon& icon) {
  const std::size_t bytes = static_cast<std::size_t>(icon.width) * icon.height * 4;
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != bytes) return;
  GBytesPtr data(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  auto pixbuf = GRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(data.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  gtk_window_set_icon(window, pixbuf.get());
}

// Through the window's controller, which keeps the limits so that turning resizing
// off and on again gives them back.
void set_size_limits(window::Controller& controller, const WindowConfig& config) {
  if (config.min_size || config.max_size) controller.set_size_constraints(window::configured_limits(config));
}

// A size the window manager has granted may end a pending request.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  const int scale = std::max(1, gtk_widget_get_scale_factor(widget));
  static_cast<window::Controller*>(data)->resized({event->width * scale, event->height * scale});
  return FALSE;
}

// GTK owns top-level windows; we keep a reference of our own until we destroy it.
GRef<GtkWindow> new_toplevel() { return GRef<GtkWindow>::ref(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))); }

}  // namespace

Window::Window(const WindowConfig& config, std::unique_ptr<WebView> view, std::function<void()> on_destroyed)
    : label_(config.label),
      window_(new_toplevel()),
      native_(window_.get()),
      controller_(native_),
      view_(std::move(view)),
      on_destroyed_(std::move(on_destroyed)) {
  GtkWidget* widget = GTK_WIDGET(window_.get());
  if (config.transparent) {
    // The visual must be chosen before the window is realized.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) gtk_widget_set_visual(widget, rgba);
    gtk_widget_set_app_paintable(widget, TRUE);
  }
  gtk_window_set_title(window_.get(), config.title.c_str());
  gtk_window_set_default_size(window_.get(), config.inner_size.width, config.inner_size.height);
  set_size_limits(controller_, config);
  gtk_window_set_keep_above(window_.get(), config.always_on_top);
  gtk_window_set_decorated(window_.get(), config.decorations);
  gtk_window_set_resizable(window_.get(), config.resizable);
  gtk_window_set_focus_on_map(window_.get(), config.focused);
  if (config.icon) set_icon(window_.get(), *config.icon);

  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), &controller_);

  paint_frames_for_screen(window_.get());
  gtk_container_add(GTK_CONTAINER(widget), view_->widget());
  gtk_widget_show(view_->widget());

  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Window*>(data);
                     self->alive_ = false;
                     if (self->on_destroyed_) self->on_destroyed_();
                   }),
                   this);
}

Window::~Window() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), &controller_);
  if (alive_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void Window::present(const WindowConfig& config) {
  if (!config.visible) return;
  if (config.focused)
    gtk_window_present(window_.get());
  else
    gtk_widget_show(GTK_WIDGET(window_.get()));
}

}  // namespace shell::gtk
