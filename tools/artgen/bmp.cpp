/*
 * Builds whole BMP files in memory, one byte vector per call. Each encoder has Headers write the
 * fixed fields and reserve the final size, then appends the colour table, if it has one, and the
 * pixel rows. Since bytes are only ever appended, the order of the pushes is the file layout, and
 * the sizes Headers computes must match what the encoder adds afterwards.
 */
#include "tools/artgen/bmp.h"

namespace artgen {

void Put16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

namespace {

// File header and BITMAPINFOHEADER for a bottom-up BI_RGB picture.
Bytes Headers(int w, int h, int bits, std::uint32_t tableBytes) {
  // Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words
  // or 16 bytes, the last one coming from Pad.
  std::uint32_t stride = ((std::uint32_t(w) * bits + 31) / 32) * 4;
  std::uint32_t offset = 14 + 40 + tableBytes;
  std::uint32_t image = stride * std::uint32_t(h);
  Bytes b;
  b.reserve(offset + image);
  b.push_back('B');
  b.push_back('M');
  Put32(b, offset + image);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, std::uint32_t(w));
  // A positive height marks the rows as bottom-up, so the encoders must walk y downwards.
  Put32(b, std::uint32_t(h));
  Put16(b, 1);
  Put16(b, unsigned(bits));
  Put32(b, 0);  // BI_RGB
  Put32(b, image);
  Put32(b, 2835);  // 72 dpi
  Put32(b, 2835);
  Put32(b, 0);  // colour count: the full table for the bit depth
  Put32(b, 0);
  return b;
}

// Measures from the row's start because the headers end at byte 54, which is not a multiple of
// four.
void Pad(Bytes& b, std::size_t rowStart) {
  while ((b.size() - rowStart) % 4) b.push_back(0);
}

}  // namespace

Bytes EncodeBmp24(const Image& img) {
  Bytes b = Headers(img.w, img.h, 24, 0);
  for (int y = img.h - 1; y >= 0; --y) {
    std::size_t start = b.size();
    for (int x = 0; x < img.w; ++x) {
      Color c = img.At(x, y);
      b.push_back(std::uint8_t(Blue(c)));
      b.push_back(std::uint8_t(Green(c)));
      b.push_back(std::uint8_t(Red(c)));
    }
    Pad(b, start);
  }
  return b;
}

Bytes EncodeBmp32(const Image& img) {
  Bytes b = Headers(img.w, img.h, 32, 0);
  for (int y = img.h - 1; y >= 0; --y)
    for (int x = 0; x < img.w; ++x) {
      Color c = img.At(x, y);
      b.push_back(std::uint8_t(Blue(c)));
      b.push_back(std::uint8_t(Green(c)));
      b.push_back(std::uint8_t(Red(c)));
      b.push_back(255);
    }
  return b;
}

Bytes EncodeBmp8(int w, int h, const std::vector<std::uint8_t>& indices, const std::array<Color, 256>& table) {
  Bytes b = Headers(w, h, 8, 256 * 4);
  for (Color c : table) {
    b.push_back(std::uint8_t(Blue(c)));
    b.push_back(std::uint8_t(Green(c)));
    b.push_back(std::uint8_t(Red(c)));
    b.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    std::size_t start = b.size();
    // The indices come top row first and must number at least w * h.
    for (int x = 0; x < w; ++x) b.push_back(indices[std::size_t(y) * w + x]);
    Pad(b, start);
  }
  return b;
}

}  // namespace artgen
