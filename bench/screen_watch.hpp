#pragma once
// Watches the X screen for a colour: how many pixels of the root window show it.
// Reads the screen through shared memory (MIT-SHM) when the server offers it, so
// that polling costs the measured program as little as possible.
#include <cstdint>
#include <memory>

struct _XDisplay;

namespace bench {

class ScreenWatch {
 public:
  // Opens the display named by DISPLAY; throws std::runtime_error when it cannot.
  ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;
  ~ScreenWatch();

  // Pixels of the whole screen whose colour is exactly `rgb` (0xRRGGBB).
  std::size_t count_pixels(std::uint32_t rgb);

 private:
  struct DisplayCloser {
    void operator()(_XDisplay* d) const;
  };
  struct SharedImage;
  std::unique_ptr<_XDisplay, DisplayCloser> display_;
  std::unique_ptr<SharedImage> shared_;  // null: plain XGetImage
};

}  // namespace bench
