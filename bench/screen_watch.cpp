#include "screen_watch.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <stdexcept>

namespace bench {

namespace {
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1UL) == 0) mask >>= 1, ++shift;
  return shift;
}
}  // namespace

void ScreenWatch::DisplayCloser::operator()(_XDisplay* d) const { XCloseDisplay(d); }

ScreenWatch::ScreenWatch() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display named by DISPLAY");
}

ScreenWatch::~ScreenWatch() = default;

std::size_t ScreenWatch::count_pixels(std::uint32_t rgb) {
  Display* d = display_.get();
  Window root = DefaultRootWindow(d);
  const int screen = DefaultScreen(d);
  const auto width = static_cast<unsigned>(DisplayWidth(d, screen));
  const auto height = static_cast<unsigned>(DisplayHeight(d, screen));
  std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(d, root, 0, 0, width, height, AllPlanes, ZPixmap));
  if (!image) throw std::runtime_error("XGetImage of the root window failed");
  const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  const unsigned long want = (static_cast<unsigned long>((rgb >> 16) & 0xff) << rs) |
                             (static_cast<unsigned long>((rgb >> 8) & 0xff) << gs) |
                             (static_cast<unsigned long>(rgb & 0xff) << bs);
  const unsigned long mask = image->red_mask | image->green_mask | image->blue_mask;
  std::size_t count = 0;
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
    // The usual 24-bit TrueColor layout: read the words directly (XGetPixel per pixel is slow).
    for (unsigned y = 0; y < height; ++y) {
      const char* row = image->data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
      for (unsigned x = 0; x < width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + x * 4, 4);
        if ((pixel & mask) == want) ++count;
      }
    }
    return count;
  }
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      if ((XGetPixel(image.get(), static_cast<int>(x), static_cast<int>(y)) & mask) == want) ++count;
  return count;
}

}  // namespace bench
