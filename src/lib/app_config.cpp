#include "app_config.hpp"

#include "window_icon.hpp"

namespace velmoor {

shell::AppConfig app_config() {
  shell::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Velmoor Overlay";
  main.inner_size = {420, 560};
  main.min_size = shell::LogicalSize{320, 400};
  main.transparent = true;
  main.always_on_top = true;
  main.decorations = true;
  main.resizable = true;
  main.visible = true;
  main.focused = true;
  main.icon = shell::Icon{window_icon_size, window_icon_size, window_icon_rgba};

  shell::AppConfig config;
  config.identity = {"Velmoor Overlay", "0.1.0", "com.kestrava.overlay"};
  config.asset_scheme = "velmoor";
  config.windows.push_back(std::move(main));
  config.unresponsive_page_text = "La page a cessé de répondre. Fermez la fenêtre puis relancez l'outil.";
  return config;
}

}  // namespace velmoor
