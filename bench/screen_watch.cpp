#include "screen_watch.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <stdexcept>

namespace bench {

namespace {
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1UL) == 0) mask >>= 1, ++shift;
  return shift;
}

std::size_t count_in(const XImage& image, std::uint32_t rgb) {
  const int rs = shift_of(image.red_mask), gs = shift_of(image.green_mask), bs = shift_of(image.blue_mask);
  const unsigned long want = (static_cast<unsigned long>((rgb >> 16) & 0xff) << rs) |
                             (static_cast<unsigned long>((rgb >> 8) & 0xff) << gs) |
                             (static_cast<unsigned long>(rgb & 0xff) << bs);
  const unsigned long mask = image.red_mask | image.green_mask | image.blue_mask;
  std::size_t count = 0;
  if (image.bits_per_pixel == 32 && image.byte_order == LSBFirst) {
    // The usual 24-bit TrueColor layout: read the words directly (XGetPixel per pixel is slow).
    for (int y = 0; y < image.height; ++y) {
      const char* row = image.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytes_per_line);
      for (int x = 0; x < image.width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, 4);
        if ((pixel & mask) == want) ++count;
      }
    }
    return count;
  }
  auto* writable = const_cast<XImage*>(&image);  // XGetPixel takes a non-const image but only reads
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((XGetPixel(writable, x, y) & mask) == want) ++count;
  return count;
}
}  // namespace

// A screen-sized image in a shared memory segment attached to the X server.
struct ScreenWatch::SharedImage {
  Display* display;
  XShmSegmentInfo info{};
  ImagePtr image;
  bool attached = false;

  SharedImage(Display* d, unsigned width, unsigned height) : display(d) {
    const int screen = DefaultScreen(d);
    image.reset(XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                                nullptr, &info, width, height));
    if (!image) throw std::runtime_error("XShmCreateImage failed");
    info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (info.shmid < 0) throw std::runtime_error("shmget failed");
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    if (info.shmaddr == reinterpret_cast<char*>(-1)) {
      image->data = nullptr;
      shmctl(info.shmid, IPC_RMID, nullptr);
      throw std::runtime_error("shmat failed");
    }
    info.readOnly = False;
    attached = XShmAttach(d, &info) != 0;
    XSync(d, False);
    shmctl(info.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    if (!attached) {
      detach_memory();
      throw std::runtime_error("XShmAttach failed");
    }
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;
  ~SharedImage() {
    if (attached) {
      XShmDetach(display, &info);
      XSync(display, False);
    }
    detach_memory();
  }
  void detach_memory() {
    if (image && image->data) {
      shmdt(info.shmaddr);
      image->data = nullptr;  // XDestroyImage must not free shared memory
    }
  }
};

void ScreenWatch::DisplayCloser::operator()(_XDisplay* d) const { XCloseDisplay(d); }

ScreenWatch::ScreenWatch() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display named by DISPLAY");
  Display* d = display_.get();
  if (XShmQueryExtension(d)) {
    const int screen = DefaultScreen(d);
    shared_ = std::make_unique<SharedImage>(d, static_cast<unsigned>(DisplayWidth(d, screen)),
                                            static_cast<unsigned>(DisplayHeight(d, screen)));
  }
}

ScreenWatch::~ScreenWatch() {
  shared_.reset();  // before the display closes
}

std::size_t ScreenWatch::count_pixels(std::uint32_t rgb) {
  Display* d = display_.get();
  Window root = DefaultRootWindow(d);
  if (shared_) {
    if (!XShmGetImage(d, root, shared_->image.get(), 0, 0, AllPlanes)) throw std::runtime_error("XShmGetImage failed");
    return count_in(*shared_->image, rgb);
  }
  const int screen = DefaultScreen(d);
  ImagePtr image(XGetImage(d, root, 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                           static_cast<unsigned>(DisplayHeight(d, screen)), AllPlanes, ZPixmap));
  if (!image) throw std::runtime_error("XGetImage of the root window failed");
  return count_in(*image, rgb);
}

}  // namespace bench
