// The shell's side-button forwarding (shell/src/gtk/side_buttons.cpp) over a real web
// view on a private X server: the page gets mousedown and mouseup with button 3 or 4
// at the pointer, never a left-button press or a click.
#include <gtest/gtest.h>  // before Xlib, whose macros (None, Bool) break it

#include "gref.hpp"
#include "xvfb.hpp"
#include "side_buttons.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace std::chrono_literals;
using shell::gtk::GChars;
using shell::gtk::GRef;

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A top-level window, destroyed with the object.
class Toplevel {
 public:
  Toplevel() : widget_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {}
  Toplevel(const Toplevel&) = delete;
  Toplevel& operator=(const Toplevel&) = delete;
  ~Toplevel() { gtk_widget_destroy(widget_); }
  GtkWidget* get() const { return widget_; }

 private:
  GtkWidget* widget_;
};


// The pointer of the X server, driven as a user would through the XTest device.
class Pointer {
 public:
  explicit Pointer(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) throw std::runtime_error("cannot open " + display);
  }
  void move_to(int x, int y) {
    XTestFakeMotionEvent(display_.get(), -1, x, y, CurrentTime);
    XSync(display_.get(), False);
  }
  void click(unsigned button) {
    XTestFakeButtonEvent(display_.get(), button, True, CurrentTime);
    XTestFakeButtonEvent(display_.get(), button, False, CurrentTime);
    XSync(display_.get(), False);
  }

 private:
  shell::UniqueHandle<Display*, XCloseDisplay> display_;
};

constexpr const char* PAGE = R"(<!doctype html>
<body style="margin:0"><div id="cell" style="position:absolute;left:0;top:0;width:400px;height:300px"></div>
<script>
  window.seen = [];
  for (const type of ["mousedown", "mouseup", "click"])
    addEventListener(type, e => seen.push([e.type, e.button, e.buttons, Math.round(e.clientX), Math.round(e.clientY), e.target.id].join(" ")));
</script></body>)";

// The events the page saw so far, as "type button buttons x y target|...".
std::string page_events(WebKitWebView* view) {
  std::string text;
  bool answered = false;
  struct Answer {
    std::string* text;
    bool* answered;
  } answer{&text, &answered};
  webkit_web_view_evaluate_javascript(
      view, "seen.join('|')", -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* a = static_cast<Answer*>(data);
        auto value = GRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        if (value) *a->text = GChars(jsc_value_to_string(value.get())).get();
        *a->answered = true;
      },
      &answer);
  run_until([&] { return answered; }, 10s);
  return text;
}

std::string wait_for_events(WebKitWebView* view, std::size_t count) {
  std::string seen;
  run_until(
      [&] {
        seen = page_events(view);
        return !seen.empty() && static_cast<std::size_t>(std::count(seen.begin(), seen.end(), '|')) + 1 >= count;
      },
      10s);
  return seen;
}

TEST(ForwardSideButtons, ThePageGetsBackAndForwardPressesInsteadOfALeftClick) {
  test_x11::Xvfb server;
  setenv("DISPLAY", server.display().c_str(), 1);
  gdk_set_allowed_backends("x11");
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  Toplevel window;
  gtk_window_set_default_size(GTK_WINDOW(window.get()), 400, 300);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());  // floating: the window takes it
  shell::gtk::forward_side_buttons(view);
  gtk_container_add(GTK_CONTAINER(window.get()), GTK_WIDGET(view));
  gtk_widget_show_all(window.get());

  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
                     if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }),
                   &loaded);
  webkit_web_view_load_html(view, PAGE, "about:blank");
  ASSERT_TRUE(run_until([&] { return loaded && gtk_widget_get_mapped(GTK_WIDGET(view)); }, 30s));
  ASSERT_EQ(page_events(view), "");

  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &origin_x, &origin_y);
  Pointer pointer(server.display());
  pointer.move_to(origin_x + 120, origin_y + 80);
  run_until([] { return false; }, 200ms);  // let the motion reach WebKit

  pointer.click(8);
  EXPECT_EQ(wait_for_events(view, 2), "mousedown 3 8 120 80 cell|mouseup 3 0 120 80 cell");
  pointer.click(9);
  EXPECT_EQ(wait_for_events(view, 4),
            "mousedown 3 8 120 80 cell|mouseup 3 0 120 80 cell|"
            "mousedown 4 16 120 80 cell|mouseup 4 0 120 80 cell");
  // The left button is WebKit's own: it still gives its press, release and click.
  pointer.click(1);
  EXPECT_EQ(wait_for_events(view, 7),
            "mousedown 3 8 120 80 cell|mouseup 3 0 120 80 cell|"
            "mousedown 4 16 120 80 cell|mouseup 4 0 120 80 cell|"
            "mousedown 0 1 120 80 cell|mouseup 0 0 120 80 cell|click 0 0 120 80 cell");
}

}  // namespace
