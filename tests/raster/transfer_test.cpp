/*
 * Fills, copies and clips small in-memory bitmaps and reads pixels back to pin down the rules of
 * BitBlt and the drawing context. The transfer tests fill a source and a destination Surface,
 * copy, then compare through the context (GetPixel, a COLORREF) or on the bitmap itself
 * (RawPixel). The rest cover the offscreen context's starting state and bitmap ownership, clipping
 * between SaveDC and RestoreDC, and the processor checks.
 */
#include <gtest/gtest.h>

#include "platform/raster/raster.h"
#include "platform/raster/cpu.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// A memory context with its own bitmap selected, for transfers between bitmaps.
struct Surface {
  // Declared before dc, so it is destroyed after the context that has it selected.
  CBitmap bm;
  CDC dc;
  explicit Surface(int w, int h, bool mono = false) {
    mono ? bm.CreateMonochrome(w, h) : bm.CreateColor(w, h);
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bm);
  }
};

}  // namespace

TEST(Transfer, ColourToMonochromeMarksTheSourceBackground) {
  Surface src(3, 1), dst(3, 1, true);
  src.dc.FillSolidRect(0, 0, 3, 1, kRed);
  // Raw pixels are 0xRRGGBB while a COLORREF keeps red in its low byte, so kRed is 0xFF0000 here
  // and pixel 2 differs from it by 1 in blue.
  src.bm.SetRawPixel(1, 0, 0x00FF00);
  src.bm.SetRawPixel(2, 0, 0xFF0001);  // one step away from the key
  src.dc.SetBkColor(kRed);
  dst.dc.SetBkColor(kBlue);  // the destination's colours play no part here
  ASSERT_TRUE(dst.dc.BitBlt(0, 0, 3, 1, &src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.bm.RawPixel(0, 0), 1u);
  EXPECT_EQ(dst.bm.RawPixel(1, 0), 0u);
  EXPECT_EQ(dst.bm.RawPixel(2, 0), 0u);
}

TEST(Transfer, MonochromeToColourUsesTheDestinationColours) {
  Surface src(2, 1, true), dst(2, 1);
  // Pixel 1 keeps the 0 a new bitmap starts with: a 1 becomes the destination's background colour,
  // a 0 its text colour.
  src.bm.SetRawPixel(0, 0, 1);
  src.dc.SetBkColor(kRed);  // the source's colours play no part here
  src.dc.SetTextColor(kRed);
  dst.dc.SetBkColor(kGreen);
  dst.dc.SetTextColor(kBlue);
  ASSERT_TRUE(dst.dc.BitBlt(0, 0, 2, 1, &src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.dc.GetPixel(0, 0), kGreen);
  EXPECT_EQ(dst.dc.GetPixel(1, 0), kBlue);
}

TEST(Transfer, AndAndOrCombineWithTheDestination) {
  Surface src(1, 1), dst(1, 1);
  src.dc.FillSolidRect(0, 0, 1, 1, RGB(0x0F, 0xF0, 0x33));
  dst.dc.FillSolidRect(0, 0, 1, 1, RGB(0x3C, 0x3C, 0x0F));
  // Channel by channel: 0x0F & 0x3C = 0x0C, 0xF0 & 0x3C = 0x30, 0x33 & 0x0F = 0x03.
  dst.dc.BitBlt(0, 0, 1, 1, &src.dc, 0, 0, SRCAND);
  EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0x0C, 0x30, 0x03));
  // The AND left only bits the source has too, so OR-ing the source in gives the source itself.
  dst.dc.BitBlt(0, 0, 1, 1, &src.dc, 0, 0, SRCPAINT);
  EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0x0F, 0xF0, 0x33));
}

TEST(Transfer, ClipsToBothBitmapsAndSkipsEmptySources) {
  Surface src(2, 2), dst(4, 4);
  src.dc.FillSolidRect(0, 0, 2, 2, kRed);
  dst.dc.FillSolidRect(0, 0, 4, 4, kBlue);
  // Asks for 4 x 4 from a 2 x 2 source, placed half off the destination.
  dst.dc.BitBlt(-1, 3, 4, 4, &src.dc, 0, 0, SRCCOPY);
  // With the copy starting at x = -1, destination column 0 takes source column 1.
  EXPECT_EQ(dst.dc.GetPixel(0, 3), kRed);
  EXPECT_EQ(dst.dc.GetPixel(1, 3), kBlue);  // column 2 of the source does not exist
  EXPECT_EQ(dst.dc.GetPixel(0, 2), kBlue);

  CBitmap empty;
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  mem.SelectObject(&empty);
  EXPECT_FALSE(dst.dc.BitBlt(0, 0, 4, 4, &mem, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.dc.GetPixel(0, 0), kBlue);
}

TEST(Transfer, OffscreenContextStartsFilledWithWhiteBackgroundAndBlackText) {
  COffscreenDC back(640, 480, nullptr, 0xFFFFFF);
  ASSERT_NE(back.m_pBitmap, nullptr);
  EXPECT_EQ(back.GetCurrentBitmap(), back.m_pBitmap.get());
  EXPECT_EQ(back.GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(back.GetPixel(639, 479), 0xFFFFFFu);
  EXPECT_EQ(back.GetPixel(640, 0), CLR_INVALID);
  EXPECT_EQ(back.GetBkColor(), 0xFFFFFFu);
  EXPECT_EQ(back.GetTextColor(), 0u);
  const std::unique_ptr<CBitmap> own = back.DetachBitmap();
  EXPECT_EQ(back.m_pBitmap, nullptr);
  // own is destroyed before back, so the context must have let go of the bitmap by then.
  EXPECT_NE(back.GetCurrentBitmap(), own.get());
}

// Every drawing stays inside the clip rectangle; RestoreDC brings the old clip back.
TEST(Transfer, DrawingKeepsToTheClipAndRestoreDCBringsTheOldOneBack) {
  Surface src(6, 6), dst(6, 6);
  src.dc.FillSolidRect(0, 0, 6, 6, kRed);
  auto count = [&](COLORREF c) {
    int n = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) n += dst.dc.GetPixel(x, y) == c;
    return n;
  };
  const int saved = dst.dc.SaveDC();
  CRgn clip;
  const CRect box{1, 2, 4, 8};  // runs off the bitmap's bottom
  clip.CreateRectRgnIndirect(&box);
  EXPECT_EQ(dst.dc.SelectClipRgn(&clip), SIMPLEREGION);
  CRect got;
  dst.dc.GetClipBox(&got);
  // The region is cut to the 6 x 6 bitmap, so bottom 8 becomes 6. Right and bottom are exclusive,
  // which leaves columns 1 to 3 and rows 2 to 5: the 3 * 4 pixels counted below.
  EXPECT_EQ(got, (CRect{1, 2, 4, 6}));

  dst.dc.BitBlt(0, 0, 6, 6, &src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(count(kRed), 3 * 4);
  EXPECT_EQ(dst.dc.GetPixel(1, 2), kRed);
  EXPECT_EQ(dst.dc.GetPixel(0, 2), 0u);
  dst.dc.FillSolidRect(0, 0, 6, 6, kGreen);
  EXPECT_EQ(count(kGreen), 3 * 4);
  dst.dc.SetBkColor(kBlue);
  CBrush brush(kRed);
  const CRect all{0, 0, 6, 6};
  dst.dc.FillRect(&all, &brush);
  EXPECT_EQ(count(kRed), 3 * 4);
  EXPECT_EQ(dst.dc.GetBkColor(), kBlue) << "a brush fill keeps the context's colours";

  // Changed after SaveDC, so the restore has to bring back the mode as well as the clip.
  dst.dc.SetBkMode(TRANSPARENT);
  ASSERT_TRUE(dst.dc.RestoreDC(saved));
  EXPECT_EQ(dst.dc.GetBkMode(), OPAQUE);
  dst.dc.GetClipBox(&got);
  EXPECT_EQ(got, all) << "no clip after RestoreDC";
  dst.dc.FillRect(&all, &brush);
  EXPECT_EQ(count(kRed), 36);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The drawing loops' own look at the processor finds what the compiler's does.
TEST(Cpu, FindsWhatTheCompilersCheckFinds) {
  EXPECT_EQ(CpuHasAvx2(), bool(__builtin_cpu_supports("avx2")));
  EXPECT_EQ(CpuHasSsse3(), bool(__builtin_cpu_supports("ssse3")));
}
#endif
