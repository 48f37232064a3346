// Builds device-independent bitmaps and BMP files byte by byte for the tests.
// (A shape names only the fields that matter; build with -Wno-missing-field-initializers.)
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dibtest {

struct DibShape {
  int width = 1;
  int height = 1;  // picture rows; written as -height when topDown
  int bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t clrUsed = 0;
  std::vector<std::uint32_t> table;  // 0xXXRRGGBB, written as blue, green, red, XX (mostly 0)
  std::vector<std::uint32_t> masks;  // written right after the 40-byte header
  bool topDown = false;
  std::uint32_t pixelsPerMeter = 0;  // both resolution fields
};

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// The 40-byte info header, then the masks and the colour table.
inline std::vector<std::uint8_t> DibHeader(const DibShape& s) {
  std::vector<std::uint8_t> b(40, 0);
  Put32(b, 0, 40);
  Put32(b, 4, std::uint32_t(s.width));
  Put32(b, 8, std::uint32_t(s.topDown ? -s.height : s.height));
  Put16(b, 12, 1);
  Put16(b, 14, std::uint32_t(s.bits));
  Put32(b, 16, s.compression);
  Put32(b, 24, s.pixelsPerMeter);
  Put32(b, 28, s.pixelsPerMeter);
  Put32(b, 32, s.clrUsed);
  for (std::uint32_t m : s.masks) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, m);
  }
  for (std::uint32_t c : s.table) {
    b.push_back(std::uint8_t(c));
    b.push_back(std::uint8_t(c >> 8));
    b.push_back(std::uint8_t(c >> 16));
    b.push_back(std::uint8_t(c >> 24));
  }
  return b;
}

// Bytes of one stored row, padded to 4.
inline std::size_t DibStride(const DibShape& s) { return ((std::size_t(s.width) * s.bits + 31) / 32) * 4; }

// The header and rows of raw bytes: byte(row, i) is byte i of the row-th stored row.
inline std::vector<std::uint8_t> MakeDibFromBytes(
    const DibShape& s, const std::function<std::uint8_t(int, std::size_t)>& byte) {
  std::vector<std::uint8_t> b = DibHeader(s);
  for (int r = 0; r < s.height; ++r)
    for (std::size_t i = 0; i < DibStride(s); ++i) b.push_back(byte(r, i));
  return b;
}

// pixel(x, y) gives the stored value of the picture's pixel (y = 0 is the top):
// a table index, a 16/32-bit word, or 0x00RRGGBB for 24 bits.
inline std::vector<std::uint8_t> MakeDib(const DibShape& s,
                                         const std::function<std::uint32_t(int, int)>& pixel) {
  std::vector<std::uint8_t> b = DibHeader(s);
  const std::size_t stride = DibStride(s);
  for (int r = 0; r < s.height; ++r) {
    const int y = s.topDown ? r : s.height - 1 - r;
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t v = pixel(x, y);
      switch (s.bits) {
        case 1:
        case 4:
        case 8: {
          const std::size_t bit = std::size_t(x) * s.bits;
          row[bit / 8] |= std::uint8_t(v << (8 - s.bits - bit % 8));
          break;
        }
        case 16:
          Put16(row, 2 * x, v);
          break;
        case 24:
          row[3 * x] = std::uint8_t(v);
          row[3 * x + 1] = std::uint8_t(v >> 8);
          row[3 * x + 2] = std::uint8_t(v >> 16);
          break;
        default:
          Put32(row, 4 * x, v);
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A whole BMP file: "BM" (or the given two bytes), size, and a pixel offset that
// readers of this game never trust.
inline std::vector<std::uint8_t> MakeBmpFile(const std::vector<std::uint8_t>& dib,
                                             std::uint32_t offBits = 54,
                                             const char* magic = "BM") {
  std::vector<std::uint8_t> f(14 + dib.size(), 0);  // sized once: g++ 12 misreads a growing insert
  std::copy(dib.begin(), dib.end(), f.begin() + 14);
  f[0] = std::uint8_t(magic[0]);
  f[1] = std::uint8_t(magic[1]);
  Put32(f, 2, std::uint32_t(14 + dib.size()));
  Put32(f, 10, offBits);
  return f;
}

}  // namespace dibtest
