#pragma once
// What an application is made of: who it is, which windows it opens, the page's
// files and the operations its pages may call. Built once, then only read.
#include <shell/assets.hpp>
#include <shell/permissions.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace shell {

struct AppIdentity {
  std::string product_name;
  std::string version;     // semantic version, "major.minor.patch"
  std::string identifier;  // reverse-domain form; names the data directories
};

// Logical pixels: before the monitor's scale factor is applied.
struct LogicalSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// 8-bit RGBA pixels, rows top to bottom.
struct Icon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct WindowConfig {
  std::string label = "main";
  bool create_at_start = true;
  std::string url = "index.html";  // relative to the embedded assets' root
  std::string title;
  LogicalSize inner_size{800, 600};  // inner size
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  bool transparent = false;
  bool always_on_top = false;
  bool decorations = true;
  bool resizable = true;
  bool visible = true;
  bool focused = true;
  std::optional<Icon> icon;
};

struct AppConfig {
  AppIdentity identity;
  // The pages are served from <asset_scheme>://localhost/: an origin of the
  // application's own, so that their storage persists between runs. Lower-case
  // letters, digits, "+", "-" and ".", starting with a letter.
  std::string asset_scheme;
  std::vector<WindowConfig> windows;
  // Shown in place of a page whose web process keeps crashing, once it is no
  // longer loaded again; in the pages' language.
  std::string unresponsive_page_text = "The page stopped responding. Close the window, then start the program again.";
};

struct Context {
  AppConfig config;
  AssetTable assets;
  PermissionSet permissions;
};

}  // namespace shell
