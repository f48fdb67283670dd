// A bare WebKitGTK view: one undecorated window as large as the screen, holding one
// web view with WebKit's default context and settings. The board benchmark runs the
// same probe in it as in the host, so that what both show is the engine's, and what
// only the host shows is the host's.
//
// Usage: bare-view [--transparent] [--automation] [--feature=[+|-]NAME]... [URL]
//   --transparent  an RGBA visual and a see-through page background, as the host's overlay
//   --automation   lets WebKitWebDriver drive the view (browserName "velmoor-bare-view")
//   --feature      turns one of WebKit's features on (+, the default) or off (-), to try
//                  an engine setting before the host takes it
#include "gtk/gref.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using shell::gtk::GRef;

constexpr const char* automation_name = "velmoor-bare-view";

struct Options {
  bool transparent = false;
  bool automation = false;
  std::vector<std::pair<std::string, bool>> features;  // name, enabled
  std::string url;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--transparent") == 0)
      o.transparent = true;
    else if (std::strcmp(argv[i], "--automation") == 0)
      o.automation = true;
    else if (std::strncmp(argv[i], "--feature=", 10) == 0) {
      std::string name = argv[i] + 10;
      const bool enabled = name.empty() || name[0] != '-';
      if (!name.empty() && (name[0] == '+' || name[0] == '-')) name.erase(0, 1);
      o.features.emplace_back(name, enabled);
    }
    else if (argv[i][0] != '-' && o.url.empty())
      o.url = argv[i];
    else {
      std::fprintf(stderr, "bare-view: unknown argument: %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

bool apply_features(WebKitWebView* view, const std::vector<std::pair<std::string, bool>>& wanted) {
  using FeaturesPtr = std::unique_ptr<WebKitFeatureList, decltype(&webkit_feature_list_unref)>;
  FeaturesPtr all(webkit_settings_get_all_features(), &webkit_feature_list_unref);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  for (const auto& [name, enabled] : wanted) {
    WebKitFeature* found = nullptr;
    for (gsize i = 0; i < webkit_feature_list_get_length(all.get()) && !found; ++i) {
      WebKitFeature* f = webkit_feature_list_get(all.get(), i);
      if (name == webkit_feature_get_identifier(f)) found = f;
    }
    if (!found) {
      std::fprintf(stderr, "bare-view: no WebKit feature named %s\n", name.c_str());
      return false;
    }
    webkit_settings_set_feature_enabled(settings, found, enabled);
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
  if (!apply_features(view.get(), options.features)) return 2;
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
