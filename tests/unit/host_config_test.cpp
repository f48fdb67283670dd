// The compiled-in configuration, and the window icon against icons/32x32.png.
#include "app_config.hpp"
#include "window_icon.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(AppConfig, IdentityAndTheOneWindow) {
  shell::AppConfig config = velmoor::app_config();
  EXPECT_EQ(config.identity.product_name, "Velmoor Overlay");
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_EQ(config.identity.identifier, "com.kestrava.overlay");
  EXPECT_EQ(config.asset_scheme, "velmoor");  // the pages' origin: velmoor://localhost

  ASSERT_EQ(config.windows.size(), 1u);
  const shell::WindowConfig& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create_at_start);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Velmoor Overlay");
  EXPECT_EQ(w.inner_size, (shell::LogicalSize{420, 560}));
  EXPECT_EQ(w.min_size, (shell::LogicalSize{320, 400}));
  EXPECT_EQ(w.max_size, std::nullopt);
  EXPECT_TRUE(w.transparent);
  EXPECT_TRUE(w.always_on_top);
  EXPECT_TRUE(w.decorations);
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.focused);
  ASSERT_TRUE(w.icon);
  EXPECT_EQ(w.icon->width, 32);
  EXPECT_EQ(w.icon->height, 32);
  EXPECT_EQ(w.icon->rgba.size(), 4096u);
}

// Reads the pixels of a PNG written without row filters, as ours are.
std::vector<std::uint8_t> unfiltered_png_rgba(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  std::vector<std::uint8_t> idat;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t len = be32(at);
    std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (type == "IHDR") {
      width = static_cast<int>(be32(at + 8));
      height = static_cast<int>(be32(at + 12));
      EXPECT_EQ(png[at + 16], 8);  // bit depth
      EXPECT_EQ(png[at + 17], 6);  // RGBA
    }
    if (type == "IDAT") idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                    png.begin() + static_cast<std::ptrdiff_t>(at + 8 + len));
    at += 12 + len;
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * (width * 4 + 1));
  uLongf raw_len = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &raw_len, idat.data(), idat.size()), Z_OK);
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &raw[static_cast<std::size_t>(y) * (width * 4 + 1)];
    EXPECT_EQ(row[0], 0) << "row " << y << " is filtered";
    rgba.insert(rgba.end(), row + 1, row + 1 + width * 4);
  }
  return rgba;
}

TEST(WindowIcon, IsPixelForPixelTheCommitted32PixelPng) {
  int width = 0, height = 0;
  auto png = unfiltered_png_rgba(VELMOOR_SOURCE_DIR "/icons/32x32.png", width, height);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  ASSERT_EQ(png.size(), velmoor::window_icon_rgba.size());
  EXPECT_TRUE(std::equal(png.begin(), png.end(), velmoor::window_icon_rgba.begin()))
      << "icons/ is stale: rebuild them with the target `icons`";
  // Not blank: the corners are see-through, the middle is drawn.
  EXPECT_EQ(velmoor::window_icon_rgba[3], 0);
  EXPECT_EQ(velmoor::window_icon_rgba[(16 * 32 + 16) * 4 + 3], 255);
}

}  // namespace
