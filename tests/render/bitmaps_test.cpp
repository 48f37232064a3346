/*
 * Writes BMP files, whole, damaged, cut short or huge, into a scratch directory and checks what
 * LoadBitmapFile, MakeMask and the board's LoadBitmaps make of them. MakeDib builds the info
 * header, colour table and rows from a shape and a pixel function, MakeBmpFile puts the file
 * header in front, and the fixture's Write stores the bytes. A load has three outcomes here: 0
 * when the file is refused, 1 with an empty bitmap when the headers are taken but give no picture,
 * and 1 with a picture. Expected pixels are raw 0xRRGGBB values.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/raster/dib.h"
#include "tests/common/bmp.h"
#include "tests/common/scratch.h"
#include "tests/render/sheet_fixture.h"

using dibtest::DibShape;
using dibtest::MakeBmpFile;
using dibtest::MakeDib;
using namespace rendertest;
namespace fs = std::filesystem;

namespace {

// Each channel grows at its own rate along x and y, so swapped channels, rows or columns show up:
// (1, 0) is 0x234261 and (0, 1) is 0x214263.
std::uint32_t Rgb(int x, int y) { return std::uint32_t(0x204060 + 0x030201 * x + 0x010203 * y); }

// Entry i has red i and green and blue 255 - i, so entry 3 is 0x03FCFC. Red and blue are never
// equal, which makes a swap of the two visible.
std::vector<std::uint32_t> Table(int n) {
  std::vector<std::uint32_t> t;
  for (int i = 0; i < n; ++i) t.push_back(std::uint32_t(0x10000 * (i % 256) + 0x101 * (255 - i % 256)));
  return t;
}

class BitmapFiles : public ::testing::Test {
 protected:
  testcommon::ScratchDir scratch{"tessik-render"};
  // Refers into scratch, so it has to stay declared after it.
  const fs::path& dir = scratch.path;

  std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    // Mode "wb" empties an existing file, so loops can write case after case under one name
    // without leftovers of a longer one.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An empty vector's data() may be null, so nothing is written and the file stays at zero
    // bytes.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
};

}  // namespace

TEST_F(BitmapFiles, ReadsEveryKindIgnoringThePixelOffsetField) {
  struct Case {
    const char* name;
    DibShape shape;
    // stored gives the value put into the file (a palette index, a 16-bit pixel or a colour),
    // shown the raw colour expected after loading.
    std::function<std::uint32_t(int, int)> stored, shown;
    int paletteEntries;  // 0: no palette
  };
  const auto t2 = Table(2), t256 = Table(256);
  // The fourth byte of a colour is reserved: neither a pixel nor the
  // palette's flags take it.
  auto t16 = Table(16), t10 = Table(10);
  // Done before the cases are built, since their shapes take these tables. The reserved byte must
  // then be gone from both the pixels and the palette.
  for (auto* t : {&t16, &t10})
    for (std::uint32_t& c : *t) c |= 0xA5000000u;
  // Several widths leave rows that need padding to four bytes: three 24-bit pixels are 9 bytes,
  // stored as 12. The top-down case expects the same picture as the bottom-up one, although its
  // rows lie in the opposite order.
  const std::vector<Case> cases = {
      {"1-bit", {.width = 10, .height = 2, .bits = 1, .table = t2},
       [](int x, int y) { return std::uint32_t((x ^ y) & 1); },
       [&](int x, int y) { return t2[(x ^ y) & 1]; }, 2},
      {"4-bit", {.width = 3, .height = 2, .bits = 4, .table = t16},
       [](int x, int y) { return std::uint32_t(x + 5 * y); },
       [&](int x, int y) { return t16[x + 5 * y] & 0xFFFFFF; }, 16},
      // biClrUsed 0: 256 colours, rows 40 + 1024 bytes in.
      {"8-bit", {.width = 2, .height = 2, .bits = 8, .table = t256},
       [](int x, int y) { return std::uint32_t(200 + x + 2 * y); },
       [&](int x, int y) { return t256[200 + x + 2 * y]; }, 256},
      {"24-bit", {.width = 3, .height = 2, .bits = 24}, Rgb, Rgb, 0},
      {"24-bit top-down", {.width = 3, .height = 2, .bits = 24, .topDown = true}, Rgb, Rgb, 0},
      {"24-bit with 10 colours", {.width = 3, .height = 2, .bits = 24, .clrUsed = 10, .table = t10},
       Rgb, Rgb, 10},
      {"16-bit bitfields",
       {.width = 2, .height = 1, .bits = 16, .compression = BI_BITFIELDS, .masks = {0xF800, 0x07E0, 0x001F}},
       [](int x, int) { return x ? 0x07E0u : 0xF800u; },
       [](int x, int) { return x ? 0x00FF00u : 0xFF0000u; }, 0},
      {"32-bit bitfields",
       {.width = 2, .height = 2, .bits = 32, .compression = BI_BITFIELDS, .masks = {0xFF0000, 0xFF00, 0xFF}},
       Rgb, Rgb, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 54 (14 + 40) is the true offset only when neither masks nor a colour table follow the info
    // header. The rows must be found from the header's own fields whichever value stands here.
    for (std::uint32_t offBits : {54u, 0u, 7u, 0xFFFFFFFFu}) {
      const auto path = Write("pic.bmp", MakeBmpFile(MakeDib(c.shape, c.stored), offBits));
      CBitmap bm;
      CPalette pal;
      ASSERT_EQ(LoadBitmapFile(path.c_str(), &bm, &pal), 1);
      ASSERT_EQ(bm.Width(), c.shape.width);
      ASSERT_EQ(bm.Height(), c.shape.height);
      for (int y = 0; y < c.shape.height; ++y)
        for (int x = 0; x < c.shape.width; ++x) EXPECT_EQ(bm.RawPixel(x, y), c.shown(x, y));
      // The palette follows the colour table, not the bit depth: the 24-bit picture with 10
      // colours still gives 10 entries, though its pixels do not index them.
      ASSERT_EQ(pal.GetEntryCount(), c.paletteEntries);
      for (int i = 0; i < c.paletteEntries; ++i) {
        const PALETTEENTRY& e = pal.Entries()[i];
        const std::uint32_t want = c.shape.table[i] & 0xFFFFFF;
        EXPECT_EQ(e.peRed, (want >> 16) & 0xFF);
        EXPECT_EQ(e.peGreen, (want >> 8) & 0xFF);
        EXPECT_EQ(e.peBlue, want & 0xFF);
        EXPECT_EQ(e.peFlags, 0);
      }
    }
  }
}

TEST_F(BitmapFiles, WithoutAPaletteObjectNoneIsBuilt) {
  const auto path = Write("pic.bmp", MakeBmpFile(MakeDib({.width = 1, .height = 1, .bits = 8,
                                                          .table = Table(256)},
                                                         [](int, int) { return 3u; })));
  CBitmap bm;
  EXPECT_EQ(LoadBitmapFile(path.c_str(), &bm, nullptr), 1);
  EXPECT_EQ(bm.RawPixel(0, 0), Table(256)[3]);
}

// Refusal means a return of 0 with both the bitmap and the palette left empty, unlike the damaged
// files of the next test, which return 1.
TEST_F(BitmapFiles, RefusedFilesCreateNothing) {
  const auto good = MakeBmpFile(MakeDib({.width = 2, .height = 2, .bits = 24}, Rgb));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto notBm = good;
  notBm[0] = 'M';
  notBm[1] = 'B';
  // The cuts fall one byte short of a limit: 13 of the file header's 14 bytes, and 53 of the 54
  // that both headers take.
  const std::vector<Case> cases = {
      {"empty file", {}},
      {"13 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 13)},
      {"not BM", notBm},
      {"ba", MakeBmpFile(MakeDib({.width = 2, .height = 2, .bits = 24}, Rgb), 54, "BA")},
      {"info header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 53)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Write("bad.bmp", c.bytes);
    CBitmap bm;
    CPalette pal;
    EXPECT_EQ(LoadBitmapFile(path.c_str(), &bm, &pal), 0);
    EXPECT_TRUE(bm.IsEmpty());
    EXPECT_TRUE(pal.IsEmpty());
  }
  CBitmap bm;
  EXPECT_EQ(LoadBitmapFile((dir / "missing.bmp").c_str(), &bm, nullptr), 0);
  EXPECT_EQ(LoadBitmapFile(dir.c_str(), &bm, nullptr), 0);  // a directory reads nothing
}

TEST_F(BitmapFiles, TruncatedAndGarbageFilesAreReadButGiveNoPicture) {
  using dibtest::Put16;
  using dibtest::Put32;
  // Rows of four 8-bit pixels need no padding, so cutting even a few bytes off the end loses real
  // pixels.
  const auto eight = MakeBmpFile(MakeDib({.width = 4, .height = 4, .bits = 8, .table = Table(256)},
                                         [](int x, int y) { return std::uint32_t(x * y); }));
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    int paletteEntries;
  };
  // Offsets count from the 14-byte file header: width at 4, height at 8, bit count at 14, colour
  // count at 32. Keeping 512 bytes of the table leaves 128 of 256 entries, and a partial table
  // gives no palette at all. The height 0x80000000 is the lowest signed value, which has no
  // positive counterpart to turn a top-down height into.
  const std::vector<Case> cases = {
      // The colour table is whole, so the palette still comes from it.
      {"rows cut short", [](auto& b) { b.erase(b.end() - 5, b.end()); }, 256},
      {"colour table cut short", [](auto& b) { b.resize(14 + 40 + 512); }, 0},
      {"colour count beyond 256", [](auto& b) { Put32(b, 14 + 32, 257); }, 0},
      {"absurd colour count", [](auto& b) { Put32(b, 14 + 32, 0xFFFFFFFF); }, 0},
      {"absurd size", [](auto& b) { Put32(b, 14 + 4, 0x7FFFFFFF); Put32(b, 14 + 8, 0x80000000u); }, 256},
      {"bit count 200", [](auto& b) { Put16(b, 14 + 14, 200); }, 0},
      {"bit count 64", [](auto& b) { Put16(b, 14 + 14, 64); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each edit works on a fresh copy, so damage does not add up from case to case.
    auto bytes = eight;
    c.edit(bytes);
    const auto path = Write("cut.bmp", bytes);
    CBitmap bm;
    CPalette pal;
    EXPECT_EQ(LoadBitmapFile(path.c_str(), &bm, &pal), 1);
    EXPECT_TRUE(bm.IsEmpty());
    EXPECT_EQ(pal.GetEntryCount(), c.paletteEntries);
  }
  // "BM" followed by noise of every length up to a little past the header.
  std::vector<std::uint8_t> noise{'B', 'M'};
  // A fixed seed gives the same noise in every run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int n = 0; n < 200; ++n) {
    const auto path = Write("noise.bmp", noise);
    CBitmap bm;
    CPalette pal;
    LoadBitmapFile(path.c_str(), &bm, &pal);
    // The return value is left open, as noise may or may not pass for a header. A picture needs at
    // least one bit per pixel, so it cannot have more pixels than the file has bits.
    EXPECT_LE(std::size_t(bm.Width()) * std::size_t(bm.Height()), noise.size() * 8);
    seed = seed * 1103515245 + 12345;
    noise.push_back(std::uint8_t(seed >> 16));
  }
}

TEST(Mask, MarksKeyPixelsAndBlackensThemOnTheSheet) {
  CBitmap sheet, mask;
  sheet.CreateColor(3, 2);
  // kKeyColor is a COLORREF; Raw turns it into the byte order the sheet's pixels use.
  const std::uint32_t key = Raw(kKeyColor);
  const std::uint32_t px[6] = {key, 0x000000, 0x436D04, 0xFFFFFF, key, 0x436D03};  // the last: the key's bytes swapped
  for (int i = 0; i < 6; ++i) sheet.SetRawPixel(i % 3, i / 3, px[i]);
  mask.CreateColor(1, 1);  // an old mask is replaced
  MakeMask(&sheet, &mask, kKeyColor, CPoint{0, 0});
  ASSERT_TRUE(mask.IsMonochrome());
  ASSERT_EQ(mask.Width(), 3);
  ASSERT_EQ(mask.Height(), 2);
  // Pixel 1 was black from the start and gets 0, while the key pixels 0 and 4 get 1. Afterwards
  // both kinds are black on the sheet, and only the mask tells them apart.
  const std::uint32_t wantMask[6] = {1, 0, 0, 0, 1, 0};
  const std::uint32_t wantSheet[6] = {0, 0x000000, 0x436D04, 0xFFFFFF, 0, 0x436D03};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(mask.RawPixel(i % 3, i / 3), wantMask[i]) << i;
    EXPECT_EQ(sheet.RawPixel(i % 3, i / 3), wantSheet[i]) << i;
  }
}

TEST(Mask, KeyZeroTakesThePixelAtThePoint) {
  CBitmap sheet, mask;
  sheet.CreateColor(3, 1);
  sheet.SetRawPixel(0, 0, 0x112233);
  sheet.SetRawPixel(1, 0, 0x445566);
  sheet.SetRawPixel(2, 0, 0x112233);
  // Key 0 means "look at the point", not black: the pixel at (2, 0) is 0x112233, so pixel 0 of the
  // same colour becomes transparent too.
  MakeMask(&sheet, &mask, 0, CPoint{2, 0});
  EXPECT_EQ(mask.RawPixel(0, 0), 1u);
  EXPECT_EQ(mask.RawPixel(1, 0), 0u);
  EXPECT_EQ(sheet.RawPixel(0, 0), 0u);
  EXPECT_EQ(sheet.RawPixel(1, 0), 0x445566u);

  // A point off the sheet names no colour: nothing becomes transparent.
  CBitmap white, whiteMask;
  // White is the telling colour here: GetPixel gives CLR_INVALID off a bitmap, and its low 24 bits
  // are 0xFFFFFF. Taken for a key, it would make this whole sheet transparent.
  white.CreateColor(2, 1);
  white.Pixels().assign(2, 0xFFFFFF);
  MakeMask(&white, &whiteMask, 0, CPoint{5, 5});
  EXPECT_EQ(whiteMask.RawPixel(0, 0), 0u);
  EXPECT_EQ(white.RawPixel(0, 0), 0xFFFFFFu);
}

TEST(Mask, EmptySheetLeavesAnEmptyMask) {
  CBitmap sheet, mask;
  // A mask left from an earlier sheet must not survive when there is no sheet to match it.
  mask.CreateMonochrome(4, 4);
  MakeMask(&sheet, &mask, kKeyColor, CPoint{0, 0});
  EXPECT_TRUE(mask.IsEmpty());
  EXPECT_TRUE(sheet.IsEmpty());
}

TEST_F(BitmapFiles, LoadBitmapsReadsBothFilesFromTheCurrentDirectory) {
  CBitmap sheet;
  BuildSheet(sheet);
  const auto stones = MakeDib({.width = 640, .height = 399, .bits = 24},
                              [&](int x, int y) { return sheet.RawPixel(x, y); });
  Write("Stone2.bmp", MakeBmpFile(stones));
  Write("Back1.bmp", MakeBmpFile(MakeDib({.width = 2, .height = 1, .bits = 4, .table = Table(16)},
                                          [](int x, int) { return std::uint32_t(x + 1); })));
  // The current directory belongs to the whole process. It is put back before the first ASSERT,
  // which would leave the test at once and skip the restore.
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  CBoard board;
  EXPECT_EQ(board.LoadBitmaps(), 0);
  fs::current_path(was);

  EXPECT_EQ(board.m_bmBack.Width(), 2);
  // Pixel 1 stores index 2, so the expected colour is 0x02FDFD.
  EXPECT_EQ(board.m_bmBack.RawPixel(1, 0), Table(16)[2]);
  EXPECT_EQ(board.m_palBack.GetEntryCount(), 16);
  EXPECT_TRUE(board.m_palStones.IsEmpty());
  ASSERT_EQ(board.m_bmStones.Width(), 640);
  ASSERT_EQ(board.m_bmMask.Height(), 399);
  EXPECT_EQ(board.m_bmMask.RawPixel(0, 0), 1u);  // key: transparent, and black on the sheet
  EXPECT_EQ(board.m_bmStones.RawPixel(0, 0), 0u);
  // (4 + 38, 183) is the top left corner of stone 1 on layer 0 in the sheet; being no key colour,
  // it stays out of the mask and keeps its colour.
  EXPECT_EQ(board.m_bmMask.RawPixel(4 + 38, 183), 0u);
  EXPECT_EQ(board.m_bmStones.RawPixel(4 + 38, 183), Raw(StoneColor(1, 0)));
}

// The rows below the window, of the background and of the back buffer, stay
// aside through rebuilds, partial redraws and copies to the window.
TEST_F(BitmapFiles, TheRowsNoWindowShowsStayAsideThroughPlay) {
  CBitmap sheet;
  BuildSheet(sheet);
  Write("Stone2.bmp", MakeBmpFile(MakeDib({.width = 640, .height = 400, .bits = 24},
                                          [&](int x, int y) { return sheet.RawPixel(x, y); })));
  // 80 rows taller than the 640 x 400 window below, so rows 400 to 479 are the ones that can stay
  // aside.
  Write("Back1.bmp", MakeBmpFile(MakeDib({.width = 640, .height = 480, .bits = 24},
                                         [](int x, int y) { return std::uint32_t(x * 7919 + y * 104729) & 0xFFFFFF; })));
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  CBoard board;
  board.LoadBitmaps();
  fs::current_path(was);
  for (int col = 0; col < 16; ++col) board.SetCell(col, 5, col % 3, unsigned(1 + col));
  CDC* screen = CDC::GetScreenDC();
  board.RebuildBackBuffer(screen);
  // These clear the stones set above: column 3 went to layer 3 % 3 = 0 and column 4 to layer 4 % 3
  // = 1. UpdateBackBuffer then has a partial redraw to do.
  board.SetCell(3, 5, 0, 0);
  board.SetCell(4, 5, 1, 0);
  board.UpdateBackBuffer(screen);
  CBitmap window;
  window.CreateScreen(640, 400);
  CDC dc;
  dc.AttachBitmap(&window);
  dc.BitBlt(0, 0, 640, 400, board.m_pBackBuffer.get(), 0, 0, SRCCOPY);
  // The rows' state is checked before any pixel below the window is read, so the reads further
  // down cannot influence it.
  EXPECT_EQ(board.m_bmBack.RowsAsideFrom(), 400);
  EXPECT_TRUE(board.m_bmBack.RowsAreAside());
  EXPECT_EQ(board.m_pBackBuffer->m_pBitmap->RowsAsideFrom(), 400);
  EXPECT_TRUE(board.m_pBackBuffer->m_pBitmap->RowsAreAside());
  EXPECT_EQ(Raw(board.m_pBackBuffer->GetPixel(5, 470)), board.m_bmBack.RawPixel(5, 470));
}

TEST_F(BitmapFiles, LoadBitmapsWithoutFilesLeavesEverythingEmpty) {
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  CBoard board;
  // The return is 0 here just as after a full load, so a caller learns of missing files only from
  // the empty bitmaps.
  EXPECT_EQ(board.LoadBitmaps(), 0);
  fs::current_path(was);
  EXPECT_TRUE(board.m_bmBack.IsEmpty());
  EXPECT_TRUE(board.m_bmStones.IsEmpty());
  EXPECT_TRUE(board.m_bmMask.IsEmpty());
  EXPECT_TRUE(board.m_palBack.IsEmpty());
}

// Pictures of more than one read are decoded piece by piece: every row must
// come out as a decode of the whole file gives it, wherever a piece ends.
TEST_F(BitmapFiles, LargePicturesReadInPiecesMatchTheWholeDecode) {
  const auto t256 = Table(256);
  const std::vector<DibShape> shapes = {
      {.width = 641, .height = 130, .bits = 24},                  // rows of 1924 bytes: pieces end mid-row
      {.width = 640, .height = 480, .bits = 24, .topDown = true},
      {.width = 997, .height = 140, .bits = 8, .table = t256},    // 1000-byte rows after a 1 KB table
      {.width = 300, .height = 100, .bits = 32},
      {.width = 20000 / 3, .height = 12, .bits = 24},             // a row of 20 KB: three to a piece
  };
  for (const DibShape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + "x" +
                 std::to_string(shape.bits));
    // The values run past 24 bits, and far past the 8 bits of an index, so what a pixel keeps
    // depends on the depth. The expected picture is therefore a decode of the DIB in one go, not
    // this function.
    const auto dib = MakeDib(shape, [](int x, int y) { return std::uint32_t(x * 7919 + y * 104729); });
    CBitmap whole;
    ASSERT_TRUE(CreateDIBitmap(whole, dib.data(), dib.size(), ReadDibLayout(dib.data()).bitsOffset));
    const auto path = Write("big.bmp", MakeBmpFile(dib));
    CBitmap bm;
    ASSERT_EQ(LoadBitmapFile(path.c_str(), &bm, nullptr), 1);
    EXPECT_TRUE(bm.Pixels() == whole.Pixels());
    // Kept packed, a 24-bit picture reads the same; other depths are not packed.
    CBitmap packed;
    ASSERT_EQ(LoadBitmapFile(path.c_str(), &packed, nullptr, true), 1);
    EXPECT_EQ(packed.Format(), shape.bits == 24 ? PixelFormat::Packed : PixelFormat::Screen);
    // These reads come before Pixels(), which turns the picture into screen format; they check the
    // packed form itself.
    for (int y : {0, shape.height / 2, shape.height - 1})
      for (int x : {0, 1, shape.width - 2, shape.width - 1}) ASSERT_EQ(packed.RawPixel(x, y), whole.RawPixel(x, y));
    EXPECT_TRUE(packed.Pixels() == whole.Pixels());
    EXPECT_EQ(packed.Format(), PixelFormat::Screen) << "its pixels asked for, it is unpacked";
    // Rows kept aside come out the same too, wherever the pieces end; only 24-bit rows are kept so.
    CBitmap aside;
    ASSERT_EQ(LoadBitmapFile(path.c_str(), &aside, nullptr, false, shape.height / 3), 1);
    EXPECT_EQ(aside.RowsAreAside(), shape.bits == 24);
    // Rows on both sides of the split are read: with a height of 130 it lies at 43, so rows 42 and
    // 43.
    for (int y : {0, shape.height / 3 - 1, shape.height / 3, shape.height - 1})
      for (int x : {0, 1, shape.width - 1}) ASSERT_EQ(aside.RawPixel(x, y), whole.RawPixel(x, y));
    EXPECT_TRUE(aside.Pixels() == whole.Pixels());

    // Without its last row's padding the file still holds the picture; a byte less does not.
    auto bytes = MakeBmpFile(dib);
    // The outer % 4 turns a padding of 4 into 0 for rows that already fit. A row of 641 24-bit
    // pixels is 1923 bytes, leaving 3 over and so 1 byte of padding; 640 pixels make 1920 bytes
    // and need none.
    const std::size_t pad = (4 - (std::size_t(shape.width) * std::size_t(shape.bits) / 8) % 4) % 4;
    bytes.resize(bytes.size() - pad);
    ASSERT_EQ(LoadBitmapFile(Write("short.bmp", bytes).c_str(), &bm, nullptr), 1);
    EXPECT_TRUE(bm.Pixels() == whole.Pixels());
    bytes.pop_back();
    // bm still holds the picture of the load before, so this also checks that a load without a
    // picture empties the bitmap.
    ASSERT_EQ(LoadBitmapFile(Write("short.bmp", bytes).c_str(), &bm, nullptr), 1);
    EXPECT_TRUE(bm.IsEmpty());
  }
  // A longer info header than any format's is refused; one of the largest format reads.
  auto dib = MakeDib({.width = 640, .height = 200, .bits = 24}, Rgb);
  CBitmap whole, bm;
  // Only the size field changes; no header bytes are added. The expected picture takes its rows
  // from byte 40, and the loaded file has to agree with it.
  dibtest::Put32(dib, 0, 124);
  ASSERT_TRUE(CreateDIBitmap(whole, dib.data(), dib.size(), 40));
  ASSERT_EQ(LoadBitmapFile(Write("long-header.bmp", MakeBmpFile(dib)).c_str(), &bm, nullptr), 1);
  EXPECT_TRUE(bm.Pixels() == whole.Pixels());
  dibtest::Put32(dib, 0, 70000);
  ASSERT_EQ(LoadBitmapFile(Write("long-header.bmp", MakeBmpFile(dib)).c_str(), &bm, nullptr), 1);
  EXPECT_TRUE(bm.IsEmpty());
}

// A file far larger than its picture (sparse, so the disk holds a few bytes)
// is read no further than the picture needs: a claimed header of 30 GiB is
// refused, and rows after a colour table of 1 GiB are found without reading
// the table. Each load runs in a child, whose peak memory tells what it read.
TEST_F(BitmapFiles, HugeFilesAreReadOnlyAsFarAsTheirPictureNeeds) {
  struct Case {
    const char* what;
    std::uint32_t headerSize, clrUsed;
    std::uint64_t length;  // of the file
    bool picture;
  } cases[] = {
      {"a header of 30 GiB", 0xF0000000u, 0, std::uint64_t(30) << 30, false},
      {"rows after a colour table of 1 GiB", 40, 1u << 28, 54 + (std::uint64_t(1) << 30) + 4, true},
  };
  for (const Case& c : cases) {
    auto head = MakeBmpFile(MakeDib({.width = 1, .height = 1, .bits = 24}, Rgb));
    // Keeps just the two headers; truncate then stretches the file to its full length with zeros
    // that take no disk space.
    head.resize(54);
    dibtest::Put32(head, 14, c.headerSize);
    dibtest::Put32(head, 14 + 32, c.clrUsed);
    const std::string path = Write("Back1.bmp", head);
    ASSERT_EQ(truncate(path.c_str(), off_t(c.length)), 0) << c.what;
    if (c.picture) {  // the one pixel, blue, green, red, as the last bytes of the file
      std::FILE* f = std::fopen(path.c_str(), "r+b");
      ASSERT_TRUE(f);
      // The row is the last 4 bytes: 0x11, 0x22, 0x33 and a zero of padding, which read as the raw
      // pixel 0x332211.
      std::fseek(f, long(c.length - 4), SEEK_SET);
      std::fwrite("\x11\x22\x33", 1, 3, f);
      std::fclose(f);
    }
    // Flushed before the fork, so the child does not start with a copy of output still waiting in
    // the buffers.
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rusage before{}, after{};
      // The peak is inherited or reached before the load as well, so only its growth from here on
      // counts.
      getrusage(RUSAGE_SELF, &before);
      CBitmap bm;
      int code = 0;
      try {
        if (LoadBitmapFile(path.c_str(), &bm, nullptr) != 1) code |= 1;
        if (c.picture ? bm.IsEmpty() || bm.RawPixel(0, 0) != 0x332211u : !bm.IsEmpty()) code |= 2;
      } catch (...) {
        code |= 4;
      }
      getrusage(RUSAGE_SELF, &after);
      if (after.ru_maxrss - before.ru_maxrss > 64 * 1024) code |= 8;  // KiB
      // The child ends here without running destructors or exit handlers, so the fixture's scratch
      // directory is left to the parent. Its findings travel as bits of the exit code, since a
      // failed check in the child would not reach the parent's results.
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False when a signal ended the child, in which case there is no exit code to take apart.
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code & 1, 0) << c.what << ": the header was not taken";
    EXPECT_EQ(code & 2, 0) << c.what << (c.picture ? ": no picture" : ": a picture");
    EXPECT_EQ(code & 4, 0) << c.what << ": the load threw";
    EXPECT_EQ(code & 8, 0) << c.what << ": more than 64 MiB of memory for a picture of one pixel";
  }
}
