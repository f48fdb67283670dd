// A bare WebKitGTK view: one undecorated window as large as the screen, holding one
// web view with WebKit's default context and settings. The board benchmark runs the
// same probe in it as in the host, so that what both show is the engine's, and what
// only the host shows is the host's.
//
// Usage: bare-view [--transparent] [--automation] [URL]
//   --transparent  an RGBA visual and a see-through page background, as the host's overlay
//   --automation   lets WebKitWebDriver drive the view (browserName "velmoor-bare-view")
#include "gtk/gref.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using shell::gtk::GRef;

constexpr const char* automation_name = "velmoor-bare-view";

struct Options {
  bool transparent = false;
  bool automation = false;
  std::string url;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--transparent") == 0)
      o.transparent = true;
    else if (std::strcmp(argv[i], "--automation") == 0)
      o.automation = true;
    else if (argv[i][0] != '-' && o.url.empty())
      o.url = argv[i];
    else {
      std::fprintf(stderr, "bare-view: unknown argument: %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

// The driver asks for a browsing context: it gets the one view there is.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  using InfoPtr = std::unique_ptr<WebKitApplicationInfo, decltype(&webkit_application_info_unref)>;
  InfoPtr info(webkit_application_info_new(), &webkit_application_info_unref);
  webkit_application_info_set_name(info.get(), automation_name);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Options options;
  if (!parse(argc, argv, options)) return 2;

  WebKitWebContext* context = webkit_web_context_get_default();
  auto view = GRef<WebKitWebView>::ref_sink(WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", options.automation, nullptr)));
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view.get());
  }

  auto window = GRef<GtkWindow>::ref(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWidget* widget = GTK_WIDGET(window.get());
  if (options.transparent) {
    // The visual must be chosen before the window is realized.
    GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget));
    if (!rgba) {
      std::fprintf(stderr, "bare-view: the screen has no RGBA visual\n");
      return 1;
    }
    gtk_widget_set_visual(widget, rgba);
    gtk_widget_set_app_paintable(widget, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view.get(), &clear);
  }
  GdkRectangle screen{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  gtk_window_set_title(window.get(), "bare-view");
  gtk_window_set_decorated(window.get(), FALSE);
  gtk_window_set_default_size(window.get(), screen.width, screen.height);
  gtk_window_move(window.get(), screen.x, screen.y);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view.get()));

  g_signal_connect(widget, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect_swapped(view.get(), "close", G_CALLBACK(gtk_widget_destroy), widget);
  if (!options.url.empty()) webkit_web_view_load_uri(view.get(), options.url.c_str());
  gtk_widget_show_all(widget);
  gtk_main();
  return 0;
}
