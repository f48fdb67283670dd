#include "frame_painting.hpp"

namespace shell::gtk {

namespace {

bool composited(GtkWidget* widget) { return gdk_screen_is_composited(gtk_widget_get_screen(widget)); }

void apply(GtkWidget* widget) {
  // Deprecated because it does nothing off X11; on X11 it is what turns the
  // per-frame pixmap off.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_set_double_buffered(widget, composited(widget));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Runs before the window draws its child: painted straight into the window, a frame
// starts from a clear area, as it does with the double buffer.
gboolean clear_when_direct(GtkWidget* widget, cairo_t* cr, gpointer) {
  if (composited(widget)) return FALSE;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

void on_composited_changed(GdkScreen*, gpointer window) { apply(GTK_WIDGET(window)); }

}  // namespace

void paint_frames_for_screen(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  apply(widget);
  g_signal_connect(widget, "draw", G_CALLBACK(clear_when_direct), nullptr);
  // Disconnected when the window goes: the screen outlives it.
  g_signal_connect_object(gtk_widget_get_screen(widget), "composited-changed", G_CALLBACK(on_composited_changed),
                          window, GConnectFlags{});
}

}  // namespace shell::gtk
