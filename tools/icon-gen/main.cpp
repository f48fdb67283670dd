// icon-gen --icons DIR          writes 32x32.png, 128x128.png, 128x128@2x.png, icon.ico, icon.icns
// icon-gen --rgba-source FILE   writes the 32 x 32 window icon as a C++ array
#include "icon.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Draws the icon and writes it as a set of image files or as one C++ array, depending on the first
// argument. Each output is built in memory, then compared with the file on disk, so equal bytes
// leave that file untouched. Exit status is 2 for bad usage, 1 for a failed write, 0 otherwise.
bool write_if_changed(const std::string& path, const std::string& bytes) {
  std::ifstream old(path, std::ios::binary);
  std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  // Reading through the buffer iterators leaves the stream state alone, so old is false here only
  // if the open failed.
  if (old && previous == bytes) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing first brings out errors that buffered output would hide.
  return static_cast<bool>(out.flush());
}

std::string as_string(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon-gen --icons DIR | --rgba-source FILE\n");
    return 2;
  }
  std::string mode = argv[1], target = argv[2];
  bool ok = true;
  if (mode == "--icons") {
    using icon_gen::draw, icon_gen::encode_png;
    // &= does not short-circuit: after one failure the remaining files are still attempted.
    ok &= write_if_changed(target + "/32x32.png", as_string(encode_png(32, draw(32))));
    ok &= write_if_changed(target + "/128x128.png", as_string(encode_png(128, draw(128))));
    // The @2x name means doubled pixels: 2 × 128 = 256.
    ok &= write_if_changed(target + "/128x128@2x.png", as_string(encode_png(256, draw(256))));
    ok &= write_if_changed(target + "/icon.ico", as_string(icon_gen::encode_ico({32, 16, 24, 48, 64, 256})));
    ok &= write_if_changed(target + "/icon.icns", as_string(icon_gen::encode_icns()));
  } else if (mode == "--rgba-source") {
    ok = write_if_changed(target, icon_gen::rgba_source(32, icon_gen::draw(32), "velmoor"));
  } else {
    std::fprintf(stderr, "icon-gen: unknown mode %s\n", mode.c_str());
    return 2;
  }
  if (!ok) {
    std::fprintf(stderr, "icon-gen: cannot write %s\n", target.c_str());
    return 1;
  }
  return 0;
}
