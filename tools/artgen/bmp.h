// Writers of the Windows BMP files the game reads.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields, appended; the wave writer uses them too.
void Put16(Bytes& b, unsigned v);
void Put32(Bytes& b, std::uint32_t v);

// 24-bit BI_RGB, bottom-up rows padded to four bytes.
Bytes EncodeBmp24(const Image& img);
// 32-bit BI_RGB, bottom-up; the fourth byte of each pixel is 255.
Bytes EncodeBmp32(const Image& img);
// 8-bit BI_RGB with a full 256-entry colour table (biClrUsed 0).
Bytes EncodeBmp8(int w, int h, const std::vector<std::uint8_t>& indices, const std::array<Color, 256>& table);

}  // namespace artgen
