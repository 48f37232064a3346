/*
 * Checks that CreateDIBitmap either decodes a DIB held in memory into 0x00RRGGBB pixels or refuses
 * it and leaves the bitmap empty. A DibShape describes the header, MakeDib builds the bytes from
 * it and a function of the picture coordinates, and RawPixel reads the result back. The accepting
 * tests compare pixels with what was stored; the refusing ones damage or shorten a well-formed
 * DIB. Each test builds its own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/raster/dib.h"
#include "tests/common/bmp.h"

using dibtest::DibShape;
using dibtest::MakeDib;

namespace {

// A picture whose every pixel differs from its neighbours.
std::uint32_t Rgb(int x, int y) { return std::uint32_t(0x102030 + 0x050301 * x + 0x010507 * y); }

// Offset of the first row from the start of the DIB, without a file header: 40 bytes of info
// header plus 4 for each mask and table entry. Three masks give 52, a two-colour table 48.
std::size_t PixelStart(const DibShape& s) { return 40 + 4 * (s.masks.size() + s.table.size()); }

struct DecodeCase {
  const char* name;
  DibShape shape;
  // A raw value in the format of the file: a table index up to 8 bits, the packed channels above
  // that.
  std::function<std::uint32_t(int, int)> stored;  // what goes into the file
  std::function<std::uint32_t(int, int)> shown;   // 0x00RRGGBB the bitmap must hold
};

std::vector<std::uint32_t> Ramp(int n) {
  std::vector<std::uint32_t> t;
  // A grey ramp whose red byte is XORed with the index, so that most entries are not plain grey
  // and a red and blue mix-up shows. For n = 2 the entries are 0 and 0xFEFFFF; for n = 256 entry
  // 200 is 0x00C8C8. n must be at least 2 because of the division.
  for (int i = 0; i < n; ++i) t.push_back(std::uint32_t(0x010101 * (i * 255 / (n - 1)) ^ (i << 16)));
  return t;
}

}  // namespace

TEST(Dib, DecodesEveryFormat) {
  // The lambdas below hold these tables by reference, so they must live as long as the cases.
  const auto t2 = Ramp(2), t16 = Ramp(16), t256 = Ramp(256);
  // Narrow channels must widen to the full range: in the 555 case a blue of 16 shows as 132, that
  // is 16 << 3 | 16 >> 2, and not as 128.
  const std::vector<DecodeCase> cases = {
      // Width 9 crosses a byte and leaves row padding.
      {"1-bit", {.width = 9, .height = 3, .bits = 1, .table = t2},
       [](int x, int y) { return std::uint32_t((x + y) % 2); },
       [&](int x, int y) { return t2[(x + y) % 2]; }},
      {"4-bit", {.width = 5, .height = 3, .bits = 4, .table = t16},
       [](int x, int y) { return std::uint32_t((x * 3 + y) % 16); },
       [&](int x, int y) { return t16[(x * 3 + y) % 16]; }},
      {"8-bit", {.width = 3, .height = 2, .bits = 8, .table = t256},
       [](int x, int y) { return std::uint32_t(x * 100 + y); },
       [&](int x, int y) { return t256[x * 100 + y]; }},
      // Indices past a short table show black.
      {"8-bit short table", {.width = 4, .height = 1, .bits = 8, .clrUsed = 2, .table = {0xFF0000, 0x00FF00}},
       [](int x, int) { return std::uint32_t(x); },
       [](int x, int) { return x == 0 ? 0xFF0000u : x == 1 ? 0x00FF00u : 0u; }},
      {"16-bit 555", {.width = 3, .height = 2, .bits = 16},
       [](int x, int y) { return std::uint32_t((31 << 10) * (x == 0) | (31 << 5) * (x == 1) | (y ? 16 : 0)); },
       [](int x, int y) { return (x == 0 ? 0xFF0000u : x == 1 ? 0x00FF00u : 0u) | (y ? 132u : 0u); }},
      {"16-bit 565 bitfields",
       {.width = 2, .height = 2, .bits = 16, .compression = BI_BITFIELDS, .masks = {0xF800, 0x07E0, 0x001F}},
       [](int x, int y) { return std::uint32_t(x ? 0xF800 | 31 : (63 << 5) * (y == 0)); },
       [](int x, int y) { return x ? 0xFF00FFu : (y == 0 ? 0x00FF00u : 0u); }},
      {"24-bit", {.width = 3, .height = 3, .bits = 24}, Rgb, Rgb},
      {"24-bit top-down", {.width = 3, .height = 3, .bits = 24, .topDown = true}, Rgb, Rgb},
      // Rows read four pixels at a time, then one by one: widths on both sides of each step.
      {"24-bit width 5", {.width = 5, .height = 2, .bits = 24}, Rgb, Rgb},
      {"24-bit width 8", {.width = 8, .height = 2, .bits = 24}, Rgb, Rgb},
      {"24-bit width 13", {.width = 13, .height = 3, .bits = 24, .topDown = true}, Rgb, Rgb},
      {"32-bit", {.width = 2, .height = 2, .bits = 32},
       [](int x, int y) { return 0xAB000000u | Rgb(x, y); }, Rgb},
      // Masks in an unusual order: red in the top byte, blue in the low one.
      {"32-bit bitfields",
       {.width = 2, .height = 2, .bits = 32, .compression = BI_BITFIELDS,
        .masks = {0xFF000000, 0x00FF0000, 0x000000FF}},
       [](int x, int y) {
         const std::uint32_t c = Rgb(x, y);
         // Moves red to bits 24 to 31 and green to 16 to 23, leaves blue in place and bits 8 to 15
         // at zero: 0x102030 is stored as 0x10200030.
         return ((c >> 16) & 0xFF) << 24 | ((c >> 8) & 0xFF) << 16 | (c & 0xFF);
       },
       Rgb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dib = MakeDib(c.shape, c.stored);
    CBitmap bm;
    // Asserted, not just expected, since the pixel loop below needs a picture of the right size.
    ASSERT_TRUE(CreateDIBitmap(bm, dib.data(), dib.size(), PixelStart(c.shape)));
    ASSERT_EQ(bm.Width(), c.shape.width);
    ASSERT_EQ(bm.Height(), c.shape.height);
    // The 1-bit file too must become a colour picture, holding table colours instead of indices.
    EXPECT_FALSE(bm.IsMonochrome());
    // The whole value is compared, so the top byte must be 0 even where the 32-bit case stores
    // 0xAB in it.
    for (int y = 0; y < c.shape.height; ++y)
      for (int x = 0; x < c.shape.width; ++x)
        EXPECT_EQ(bm.RawPixel(x, y), c.shown(x, y)) << "at " << x << "," << y;
  }
}

TEST(Dib, PixelStartIsTakenFromTheCaller) {
  // A 24-bit picture with a 10-entry table: the rows start after the table.
  DibShape s{.width = 2, .height = 2, .bits = 24, .clrUsed = 10, .table = Ramp(10)};
  const auto dib = MakeDib(s, Rgb);
  CBitmap bm;
  // 40 bytes of header plus 10 * 4 of table. Starting at 40 would read table entries as pixels.
  ASSERT_TRUE(CreateDIBitmap(bm, dib.data(), dib.size(), 80));
  EXPECT_EQ(bm.RawPixel(1, 0), Rgb(1, 0));
  EXPECT_EQ(bm.RawPixel(0, 1), Rgb(0, 1));
}

TEST(Dib, LastRowMayLackItsPadding) {
  for (int width : {1, 5, 6}) {
    SCOPED_TRACE(width);
    DibShape s{.width = width, .height = 2, .bits = 24};
    auto dib = MakeDib(s, Rgb);
    // Bytes that bring a row up to a multiple of four: widths 1 and 5 need one (3 and 15 bytes),
    // width 6 needs two (18 bytes). The outer remainder turns 4 into 0 for rows that already fit.
    const int padding = (4 - width * 3 % 4) % 4;
    dib.resize(dib.size() - std::size_t(padding));  // the last row's padding
    CBitmap bm;
    ASSERT_TRUE(CreateDIBitmap(bm, dib.data(), dib.size(), 40));
    // Bottom-up: the file's last row is the picture's top one.
    for (int x = 0; x < width; ++x) EXPECT_EQ(bm.RawPixel(x, 0), Rgb(x, 0)) << x;
    // The bitmap still holds the picture decoded above, so this also shows that a refusal empties
    // it.
    dib.resize(dib.size() - 1);  // now a pixel byte is missing
    EXPECT_FALSE(CreateDIBitmap(bm, dib.data(), dib.size(), 40));
    EXPECT_TRUE(bm.IsEmpty());
  }
}

TEST(Dib, RefusesWhatItCannotReadSafely) {
  // Four 8-bit pixels fill a row without padding, so cutting four bytes removes exactly one row.
  // The pixels start at 40 + 4 * 256 = 1064.
  const DibShape ok{.width = 4, .height = 4, .bits = 8, .table = Ramp(256)};
  const auto good = MakeDib(ok, [](int x, int y) { return std::uint32_t(x + y); });
  const std::size_t start = PixelStart(ok);
  struct Bad {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    std::size_t start;
  };
  using dibtest::Put16;
  using dibtest::Put32;
  // Each entry changes one thing in a copy of the good DIB. The byte offsets are those of the info
  // header: 0 its size, 4 width, 8 height, 14 bits per pixel, 16 compression. The height
  // 0x80000000 has no positive counterpart in 32 bits, so it cannot simply be negated as a
  // top-down height.
  const std::vector<Bad> bad = {
      {"rows cut short", [](auto& b) { b.erase(b.end() - 4, b.end()); }, start},
      {"colour table cut short", [](auto& b) { b.resize(40 + 100); }, 40},
      {"header cut short", [](auto& b) { b.resize(39); }, 0},
      {"pixel start past the end", [](auto&) {}, good.size() + 1},
      {"header size below 40", [](auto& b) { Put32(b, 0, 12); }, start},
      {"header size past the end", [](auto& b) { Put32(b, 0, 1u << 30); }, start},
      {"2 bits per pixel", [](auto& b) { Put16(b, 14, 2); }, start},
      {"0 bits per pixel", [](auto& b) { Put16(b, 14, 0); }, start},
      {"run-length compression", [](auto& b) { Put32(b, 16, 1); }, start},
      {"bitfields on 8 bits", [](auto& b) { Put32(b, 16, BI_BITFIELDS); }, start},
      {"width 0", [](auto& b) { Put32(b, 4, 0); }, start},
      {"negative width", [](auto& b) { Put32(b, 4, std::uint32_t(-4)); }, start},
      {"height 0", [](auto& b) { Put32(b, 8, 0); }, start},
      {"most negative height", [](auto& b) { Put32(b, 8, 0x80000000u); }, start},
      {"huge width", [](auto& b) { Put32(b, 4, 0x7FFFFFFF); }, start},
      {"huge height", [](auto& b) { Put32(b, 8, 0x7FFFFFFF); }, start},
      {"side just over the limit", [](auto& b) { Put32(b, 4, kMaxDibSide + 1); }, start},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    auto b = good;
    c.edit(b);
    CBitmap bm;
    bm.CreateColor(2, 2);  // an earlier picture must not survive a refusal
    EXPECT_FALSE(CreateDIBitmap(bm, b.data(), b.size(), c.start));
    EXPECT_TRUE(bm.IsEmpty());
  }
  CBitmap bm;
  // The unedited DIB is accepted, so the refusals above come from the edits.
  EXPECT_TRUE(CreateDIBitmap(bm, good.data(), good.size(), start));
  EXPECT_FALSE(CreateDIBitmap(bm, nullptr, 100, 40));
}

TEST(Dib, HugeBitfieldsPictureWithLittleDataIsRefusedWithoutAllocating) {
  // 16384 x 16384 at 32 bits would need 1 GiB; only the header is present.
  DibShape s{.width = 1, .height = 1, .bits = 32, .compression = BI_BITFIELDS,
            .masks = {0xFF0000, 0xFF00, 0xFF}};
  // Built as 1 x 1 and enlarged only in the header, so the buffer stays at 40 + 12 + 4 = 56 bytes.
  // Both sides are exactly at the limit, not over it, so the refusal has to come from comparing
  // the needed size with the data present.
  auto dib = MakeDib(s, Rgb);
  dibtest::Put32(dib, 4, kMaxDibSide);
  dibtest::Put32(dib, 8, kMaxDibSide);
  CBitmap bm;
  EXPECT_FALSE(CreateDIBitmap(bm, dib.data(), dib.size(), 52));
  EXPECT_TRUE(bm.IsEmpty());
}
