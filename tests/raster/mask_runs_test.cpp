// A sprite's runs against the masked transfer they stand for: the same pixels
// and bounds under any clip, and new runs when a source changes.
#include <gtest/gtest.h>

#include <random>

#include "platform/raster/mask_runs.h"

namespace {

// A bitmap with a device context that has it selected, so a test can set raw pixels through bm and
// draw through dc on the same pixels.
struct Surface {
  CBitmap bm;
  CDC dc;
  Surface(int w, int h, PixelFormat f) {
    if (f == PixelFormat::Mono)
      bm.CreateMonochrome(w, h);
    else if (f == PixelFormat::Screen)
      bm.CreateScreen(w, h);
    else
      bm.CreateColor(w, h);
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bm);
  }
  // About a third of a monochrome bitmap's bits come out set. Elsewhere about a quarter of the
  // pixels are 0 and the rest are random in all 32 bits, top byte included.
  void Scribble(std::mt19937& rng) {
    for (int y = 0; y < bm.Height(); ++y)
      for (int x = 0; x < bm.Width(); ++x) bm.SetRawPixel(x, y, bm.IsMonochrome() ? rng() % 3 == 0 : rng() % 4 == 0 ? 0 : rng());
  }
};

// Compares whole stored values, top byte included. An ASSERT here leaves only this helper, so the
// caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop at the first bad round.
void ExpectSame(const CBitmap& got, const CBitmap& want, int round) {
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      ASSERT_EQ(got.Pixels()[std::size_t(y * want.Width() + x)], want.Pixels()[std::size_t(y * want.Width() + x)])
          << "round " << round << " at " << x << "," << y;
}

TEST(MaskRuns, DrawTheMaskedTransfersPixels) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> size(1, CMaskRuns::kMaxW), place(-10, 40), clips(0, 3);
  // On the 40 x 40 destination, -10 cuts a sprite at the left or top and 40 puts it wholly
  // outside.
  const COLORREF colours[] = {0xFFFFFF, 0, RGB(200, 10, 30), RGB(1, 2, 3)};
  for (int round = 0; round < 200; ++round) {
    const PixelFormat f = round % 2 ? PixelFormat::Screen : PixelFormat::Color;
    const int w = size(rng), h = size(rng), sx = rng() % 8, sy = rng() % 8;
    Surface mask(sx + w + int(rng() % 40), sy + h + 2, PixelFormat::Mono), src(mask.bm.Width(), mask.bm.Height(), f);
    mask.Scribble(rng);
    src.Scribble(rng);
    Surface dst(40, 40, f);
    dst.Scribble(rng);
    const COLORREF bk = colours[rng() % 4], text = colours[rng() % 4];
    std::vector<CRect> clip;
    // A count of 0 leaves the list empty, which means no clipping rather than nothing drawn.
    for (int n = clips(rng); n > 0; --n) {
      const int l = place(rng), t = place(rng);
      clip.push_back(CRect{l, t, l + size(rng), t + size(rng)});
    }
    const int x = place(rng), y = place(rng);

    CMaskRuns runs;
    ASSERT_TRUE(runs.Make(mask.bm, src.bm, sx, sy, w, h, f, bk, text));
    EXPECT_TRUE(runs.Fits(mask.bm, src.bm, sx, sy, w, h, f, bk, text));
    Surface want(40, 40, f);
    // Both sides must start from the same pixels, since the masked transfer combines with what is
    // already there.
    want.bm = dst.bm;
    want.dc.SelectObject(&want.bm);
    for (CDC* dc : {&want.dc, &dst.dc}) {
      // The mask's set and clear bits stand for these two colours, so they must equal the ones
      // given to Make.
      dc->SetBkColor(bk);
      dc->SetTextColor(text);
      dc->SetClipRects(clip.data(), int(clip.size()));
      dc->ResetBounds();
    }
    ASSERT_TRUE(want.dc.MaskedBlt(x, y, w, h, &mask.dc, &src.dc, sx, sy));
    ASSERT_TRUE(dst.dc.DrawMaskRuns(x, y, runs));
    ASSERT_NO_FATAL_FAILURE(ExpectSame(dst.bm, want.bm, round));
    const CRect a = dst.dc.GetBounds(), b = want.dc.GetBounds();
    EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom) << round;
  }
}

TEST(MaskRuns, ASourceChangedInsideTheSpriteMakesThemStale) {
  std::mt19937 rng(3);
  Surface mask(64, 30, PixelFormat::Mono), src(64, 30, PixelFormat::Screen);
  mask.Scribble(rng);
  src.Scribble(rng);
  CMaskRuns runs;
  ASSERT_TRUE(runs.Make(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFF, 0));
  // Captures by reference, so each call sees the bitmaps and runs as they are then.
  const auto fits = [&] { return runs.Fits(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFF, 0); };
  EXPECT_TRUE(fits());
  EXPECT_FALSE(runs.Fits(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Color, 0xFFFFFF, 0));
  EXPECT_FALSE(runs.Fits(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFE, 0));
  src.bm.SetRawPixel(0, 0, src.bm.RawPixel(0, 0) ^ 1);  // outside
  EXPECT_TRUE(fits());
  // The sprite's last pixel: 30 + 17 - 1 = 46 and 5 + 17 - 1 = 21. Flipping a bit guarantees a
  // changed value.
  src.bm.SetRawPixel(46, 21, src.bm.RawPixel(46, 21) ^ 1);
  EXPECT_FALSE(fits());
  // Made afresh so that the next mismatch can come only from the mask.
  ASSERT_TRUE(runs.Make(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFF, 0));
  mask.bm.SetRawPixel(30, 5, mask.bm.RawPixel(30, 5) ^ 1);
  EXPECT_FALSE(fits());
  // Too wide, or a source not of 32-bit colour: none are kept.
  EXPECT_FALSE(runs.Make(mask.bm, src.bm, 0, 0, CMaskRuns::kMaxW + 1, 4, PixelFormat::Screen, 0xFFFFFF, 0));
  // The failed Make also dropped the runs held from the successful one before.
  EXPECT_TRUE(runs.IsEmpty());
  EXPECT_FALSE(runs.Make(mask.bm, mask.bm, 0, 0, 8, 4, PixelFormat::Screen, 0xFFFFFF, 0));
}

}  // namespace
