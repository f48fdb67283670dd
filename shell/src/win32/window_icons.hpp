#pragma once
// A window's small icon (title bar, task bar) and large icon (Alt+Tab) at the window's
// DPI, owned: from the executable's icon group when it carries one, else from the
// configuration's RGBA image.
#include "handles.hpp"

#include <shell/config.hpp>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace shell::win32 {

// The icon group the program's resource script gives the executable.
inline constexpr WORD program_icon_group = 32512;

// An icon of 32-bit RGBA rows, top to bottom, with an all-zero mask: its alpha alone
// decides what shows. Throws std::runtime_error when the system refuses it.
UniqueIcon icon_from_rgba(int width, int height, const std::vector<std::uint8_t>& rgba);

class WindowIcons {
 public:
  // `fallback`: the configuration's image, used when the executable has no icon group
  // (copied). Throws std::runtime_error when that image is malformed.
  explicit WindowIcons(const std::optional<Icon>& fallback);

  // Gives `window` its two icons at `dpi`, each at the system's icon size for it, and
  // destroys the ones it had from here before. Throws std::runtime_error, naming the
  // size, when no icon of that size can be made; the window keeps what it had.
  void apply(HWND window, UINT dpi);

 private:
  UniqueIcon load(int size) const;

  HINSTANCE module_;
  bool from_resource_;
  UniqueIcon image_;  // the configuration's image at its own size; empty without one
  UniqueIcon small_, large_;
};

}  // namespace shell::win32
