#include "icon.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace icon_gen {

namespace {

struct Rgba {
  double r, g, b, a;  // straight alpha, 0..1
};

Rgba over(Rgba top, Rgba bottom) {
  double a = top.a + bottom.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

Rgba hex(std::uint32_t rgb, double alpha = 1.0) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// Inside a square of side 1 with rounded corners of radius r.
bool in_rounded_square(double x, double y, double r) {
  double cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
  return x >= 0 && x <= 1 && y >= 0 && y <= 1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The colour of one point of the drawing, in unit coordinates.
Rgba sample(double x, double y) {
  Rgba c{0, 0, 0, 0};
  if (in_rounded_square(x, y, 0.2)) c = hex(0x17132A);
  // An isometric cell: twice as wide as high, lit from the top.
  double dx = std::abs(x - 0.5) / 0.39, dy = std::abs(y - 0.5) / 0.195;
  double d = dx + dy;
  if (d <= 1.0) {
    Rgba face = y < 0.5 ? hex(0xC084FC) : hex(0x9333EA);
    if (d > 0.86) face = hex(0xE9D5FF);  // rim
    c = over(face, c);
  }
  // A faint second row of cells below, as on the board.
  double ex = std::abs(x - 0.5) / 0.39, ey = std::abs(y - 0.86) / 0.195;
  if (ex + ey <= 1.0 && y > 0.7 && in_rounded_square(x, y, 0.2)) c = over(hex(0xA855F7, 0.25), c);
  return c;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void put_le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

void png_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

std::vector<std::uint8_t> draw(int size) {
  constexpr int ss = 4;  // samples per axis, for smooth edges
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx) {
          Rgba c = sample((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size);
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      std::uint8_t* p = &out[(static_cast<std::size_t>(py) * size + px) * 4];
      auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      p[0] = a > 0 ? byte(r / a) : 0;
      p[1] = a > 0 ? byte(g / a) : 0;
      p[2] = a > 0 ? byte(b / a) : 0;
      p[3] = byte(a / (ss * ss));
    }
  return out;
}

std::vector<std::uint8_t> encode_png(int size, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> raw;
  const std::size_t stride = static_cast<std::size_t>(size) * 4;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y * stride),
               rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("zlib: compression failed");
  z.resize(zlen);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put_be32(ihdr, static_cast<std::uint32_t>(size));
  put_be32(ihdr, static_cast<std::uint32_t>(size));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  png_chunk(out, "IHDR", ihdr);
  png_chunk(out, "IDAT", z);
  png_chunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> encode_ico(const std::vector<int>& sizes) {
  std::vector<std::vector<std::uint8_t>> images;
  for (int s : sizes) images.push_back(encode_png(s, draw(s)));
  std::vector<std::uint8_t> out;
  put_le16(out, 0);
  put_le16(out, 1);  // icon
  put_le16(out, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));  // 0 means 256
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(0);  // no palette
    out.push_back(0);
    put_le16(out, 1);   // planes
    put_le16(out, 32);  // bits per pixel
    put_le32(out, static_cast<std::uint32_t>(images[i].size()));
    put_le32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

std::vector<std::uint8_t> encode_icns() {
  const std::pair<const char*, int> kinds[] = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                               {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
  std::vector<std::uint8_t> body;
  for (const auto& [type, size] : kinds) {
    std::vector<std::uint8_t> png = encode_png(size, draw(size));
    body.insert(body.end(), type, type + 4);
    put_be32(body, static_cast<std::uint32_t>(png.size() + 8));
    body.insert(body.end(), png.begin(), png.end());
  }
  std::vector<std::uint8_t> out{'i', 'c', 'n', 's'};
  put_be32(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string rgba_source(int size, const std::vector<std::uint8_t>& rgba, const std::string& ns) {
  std::ostringstream out;
  out << "// Generated by icon-gen: the window icon, " << size << " x " << size << " RGBA. Do not edit.\n"
      << "#include <array>\n#include <cstdint>\n\n"
      << "namespace " << ns << " {\n\n"
      << "extern const std::array<std::uint8_t, " << rgba.size() << "> window_icon_rgba;\n"
      << "const std::array<std::uint8_t, " << rgba.size() << "> window_icon_rgba{{";
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << ' ' << static_cast<unsigned>(rgba[i]) << ',';
  }
  out << "\n}};\n\n}  // namespace " << ns << "\n";
  return out.str();
}

}  // namespace icon_gen
