#pragma once
// A window's small icon (title bar, task bar) and large icon (Alt+Tab) at the window's
// DPI, owned: from the executable's icon group when it carries one, else from the
// configuration's RGBA image.
#include "handles.hpp"

#include <shell/config.hpp>
#include <shell/expected.hpp>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace shell::win32 {

// The icon group the program's resource script gives the executable.
inline constexpr WORD program_icon_group = 32512;

// An icon of 32-bit RGBA rows, top to bottom, with an all-zero mask: its alpha alone
// decides what shows. Fails when the image is malformed or the system refuses it.
Expected<UniqueIcon> icon_from_rgba(int width, int height, const std::vector<std::uint8_t>& rgba);

class WindowIcons {
 public:
  // `fallback`: the configuration's image, used when the executable has no icon group
  // (copied). Fails when that image is malformed.
  static Expected<WindowIcons> make(const std::optional<Icon>& fallback);

  // Gives `window` its two icons at `dpi`, each at the system's icon size for it, and
  // destroys the ones it had from here before. Fails, naming the size, when no icon of
  // that size can be made; the window then keeps what it had.
  Expected<void> apply(HWND window, UINT dpi);

 private:
  WindowIcons(HINSTANCE module, bool from_resource, UniqueIcon image)
      : module_(module), from_resource_(from_resource), image_(std::move(image)) {}
  // Empty when there is neither source.
  Expected<UniqueIcon> load(int size) const;

  HINSTANCE module_;
  bool from_resource_;
  UniqueIcon image_;  // the configuration's image at its own size; empty without one
  UniqueIcon small_, large_;
};

}  // namespace shell::win32
