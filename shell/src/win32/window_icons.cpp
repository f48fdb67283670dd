#include "window_icons.hpp"

#include <cstring>
#include <string>

namespace shell::win32 {

namespace {

std::string error_text(const char* what) { return std::string(what) + " (error " + std::to_string(GetLastError()) + ")"; }

}  // namespace

Expected<UniqueIcon> icon_from_rgba(int width, int height, const std::vector<std::uint8_t>& rgba) {
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (width <= 0 || height <= 0 || rgba.size() != bytes)
    return Unexpected("the icon image is not " + std::to_string(width) + " x " + std::to_string(height) +
                      " RGBA pixels");
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = -height;  // rows top to bottom
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  UniqueBitmap color(
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!color) return Unexpected(error_text("cannot make the icon's colour bitmap"));
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < bytes; i += 4) {  // RGBA to BGRA
    out[i] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i];
    out[i + 3] = rgba[i + 3];
  }
  // A monochrome bitmap's rows are padded to 16 bits. Without bits of its own the mask
  // would be whatever the memory held.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>((width + 15) / 16) * 2 * height, 0);
  UniqueBitmap mask(CreateBitmap(width, height, 1, 1, zeros.data()));
  if (!mask) return Unexpected(error_text("cannot make the icon's mask"));
  ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
  UniqueIcon icon(CreateIconIndirect(&info));  // copies both bitmaps
  if (!icon) return Unexpected(error_text("cannot make the icon"));
  return icon;
}

Expected<WindowIcons> WindowIcons::make(const std::optional<Icon>& fallback) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  const bool from_resource = FindResourceW(module, MAKEINTRESOURCEW(program_icon_group), RT_GROUP_ICON) != nullptr;
  UniqueIcon image;
  if (!from_resource && fallback) {
    auto made = icon_from_rgba(fallback->width, fallback->height,
                               std::vector<std::uint8_t>(fallback->rgba.begin(), fallback->rgba.end()));
    if (!made) return Unexpected(made.error());
    image = std::move(*made);
  }
  return WindowIcons(module, from_resource, std::move(image));
}

Expected<UniqueIcon> WindowIcons::load(int size) const {
  HANDLE loaded = nullptr;
  // The group's image nearest the size, scaled to it; the fallback image scaled to it.
  if (from_resource_)
    loaded = LoadImageW(module_, MAKEINTRESOURCEW(program_icon_group), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
  else if (image_)
    loaded = CopyImage(image_.get(), IMAGE_ICON, size, size, 0);
  else
    return UniqueIcon();
  if (!loaded) return Unexpected(error_text(("cannot make the " + std::to_string(size) + " px window icon").c_str()));
  return UniqueIcon(static_cast<HICON>(loaded));
}

Expected<void> WindowIcons::apply(HWND window, UINT dpi) {
  auto small = load(GetSystemMetricsForDpi(SM_CXSMICON, dpi));
  if (!small) return Unexpected(small.error());
  auto large = load(GetSystemMetricsForDpi(SM_CXICON, dpi));
  if (!large) return Unexpected(large.error());
  if (!*small || !*large) return {};  // neither source: the window class's icon stays
  // The window still shows the icons given before until it has the new ones.
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small->get()));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large->get()));
  small_ = std::move(*small);
  large_ = std::move(*large);
  return {};
}

}  // namespace shell::win32
