#include "side_buttons.hpp"

#include <string>

namespace shell::gtk {

namespace {

constexpr guint X_BACK_BUTTON = 8;
constexpr guint X_FORWARD_BUTTON = 9;

// The page's numbers of a button (MouseEvent.button) and of its bit in MouseEvent.buttons.
struct PageButton {
  int button;
  int bit;
};

PageButton page_button(guint x_button) { return x_button == X_BACK_BUTTON ? PageButton{3, 8} : PageButton{4, 16}; }

// The pointer in the page's CSS pixels, from the event's screen position.
void page_position(GtkWidget* widget, const GdkEventButton* event, double& x, double& y) {
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &origin_x, &origin_y);
  x = event->x_root - origin_x;
  y = event->y_root - origin_y;
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    x -= allocation.x;
    y -= allocation.y;
  }
  const double zoom = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(widget));
  if (zoom > 0) {
    x /= zoom;
    y /= zoom;
  }
}

std::string flag(bool on) { return on ? "true" : "false"; }

// A JavaScript number, whatever the process's locale says about decimal commas.
std::string number(double value) {
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(text, sizeof text, value);
}

// A script that dispatches one mouse event on the element at (x, y).
std::string dispatch_script(const char* type, PageButton button, bool down, double x, double y,
                            const GdkEventButton* event) {
  const auto state = event->state;
  return std::string("(() => { const x = ") + number(x) + ", y = " + number(y) +
         "; const target = document.elementFromPoint(x, y) || document.documentElement;"
         " target.dispatchEvent(new MouseEvent('" + type +
         "', { bubbles: true, cancelable: true, composed: true, view: window, detail: 1,"
         " clientX: x, clientY: y, screenX: " + number(event->x_root) +
         ", screenY: " + number(event->y_root) + ", button: " + std::to_string(button.button) +
         ", buttons: " + std::to_string(down ? button.bit : 0) + ", ctrlKey: " + flag(state & GDK_CONTROL_MASK) +
         ", shiftKey: " + flag(state & GDK_SHIFT_MASK) + ", altKey: " + flag(state & GDK_MOD1_MASK) +
         ", metaKey: " + flag(state & (GDK_SUPER_MASK | GDK_META_MASK)) + " })); })();";
}

gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->button != X_BACK_BUTTON && event->button != X_FORWARD_BUTTON) return FALSE;  // WebKit's own
  // Only single presses and releases become page events; the double- and triple-press
  // reports that GDK adds after a quick second press are swallowed with the rest.
  const bool press = event->type == GDK_BUTTON_PRESS;
  if (press || event->type == GDK_BUTTON_RELEASE) {
    double x = 0, y = 0;
    page_position(widget, event, x, y);
    const std::string script =
        dispatch_script(press ? "mousedown" : "mouseup", page_button(event->button), press, x, y, event);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  return TRUE;  // consumed: WebKit never sees it
}

}  // namespace

void forward_side_buttons(WebKitWebView* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), nullptr);
}

}  // namespace shell::gtk
