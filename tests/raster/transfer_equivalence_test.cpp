// The transfer loops against the plain per-pixel rule they stand for, on random
// bitmaps of every format, every operation, random placements and clips.
#include <gtest/gtest.h>

#include <random>

#include "platform/raster/mask_runs.h"
#include "platform/raster/raster.h"

namespace {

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
};

// The same pixels in a Packed bitmap, as a 24-bit picture file gives them.
void Repack(CBitmap& bm) {
  CBitmap packed;
  ASSERT_TRUE(packed.CreatePackedForOverwrite(bm.Width(), bm.Height()));
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x) {
      const std::uint32_t v = bm.RawPixel(x, y);
      std::uint8_t* q = packed.PackedRow(y) + 3 * x;
      q[0] = std::uint8_t(v), q[1] = std::uint8_t(v >> 8), q[2] = std::uint8_t(v >> 16);
    }
  bm = packed;
  ASSERT_EQ(bm.Format(), PixelFormat::Packed);
}

// A few colours so that keys and equal pixels actually occur.
COLORREF SomeColour(std::mt19937& rng) {
  static const COLORREF kPalette[] = {0x000000, 0xFFFFFF, RGB(3, 109, 67), RGB(255, 0, 0),
                                      RGB(12, 200, 99), RGB(0x3C, 0x3C, 0x0F)};
  std::uniform_int_distribution<int> pick(0, 7);
  const int i = pick(rng);
  if (i < 6) return kPalette[i];
  return COLORREF(rng() & 0xFFFFFF);
}

void Scribble(Surface& s, std::mt19937& rng) {
  for (int y = 0; y < s.bm.Height(); ++y)
    for (int x = 0; x < s.bm.Width(); ++x) {
      const COLORREF c = SomeColour(rng);
      s.bm.SetRawPixel(x, y,
                       s.bm.IsMonochrome() ? (c & 1)
                                           : ((GetRValue(c) << 16) | (GetGValue(c) << 8) |
                                              GetBValue(c)));
    }
}

std::uint32_t Raw(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

bool InClip(int x, int y, const std::vector<CRect>& clip) {
  if (clip.empty()) return true;
  for (const CRect& r : clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Up to three clip rectangles, partly off the bitmap, set on dc and returned.
std::vector<CRect> SetSomeClip(CDC& dc, std::mt19937& rng) {
  std::uniform_int_distribution<int> size(1, 40), place(-12, 40), clips(0, 3);
  std::vector<CRect> clip;
  for (int n = clips(rng); n > 0; --n) {
    const int l = place(rng), t = place(rng);
    clip.push_back(CRect{l, t, l + size(rng), t + size(rng)});
  }
  dc.SetClipRects(clip.data(), int(clip.size()));
  return clip;
}

// The straightforward rule, one pixel at a time, on RawPixel values.
void ReferenceBlt(CBitmap& dst, COLORREF dstBk, COLORREF dstText, int x, int y, int w, int h,
                  const CBitmap& src, COLORREF srcBk, int sx, int sy, DWORD rop,
                  const std::vector<CRect>& clip) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int dx = x + i, dy = y + j, px = sx + i, py = sy + j;
      if (dx < 0 || dy < 0 || dx >= dst.Width() || dy >= dst.Height()) continue;
      if (px < 0 || py < 0 || px >= src.Width() || py >= src.Height()) continue;
      if (!InClip(dx, dy, clip)) continue;
      std::uint32_t s = src.RawPixel(px, py);
      if (src.IsMonochrome() && !dst.IsMonochrome())
        s = s ? Raw(dstBk) : Raw(dstText);
      else if (!src.IsMonochrome() && dst.IsMonochrome())
        s = s == Raw(srcBk) ? 1 : 0;
      std::uint32_t d = dst.RawPixel(dx, dy);
      d = rop == SRCCOPY ? s : rop == SRCAND ? (d & s) : (d | s);
      dst.SetRawPixel(dx, dy, d);
    }
}

// Every pixel as the reference drew it; a screen-format bitmap stays opaque
// whatever was drawn into it.
void ExpectPixels(const CBitmap& got, const CBitmap& want, int round) {
  for (int j = 0; j < want.Height(); ++j)
    for (int i = 0; i < want.Width(); ++i)
      ASSERT_EQ(got.RawPixel(i, j), want.RawPixel(i, j)) << "round " << round << " at " << i << "," << j;
  if (got.Format() == PixelFormat::Screen) {
    for (std::uint32_t v : got.Pixels()) ASSERT_EQ(v >> 24, 0xFFu) << round;
  }
}

}  // namespace

// A packed picture reads as the Screen one it stands for, and becomes one
// when drawn into; copied into colour it stays packed.
TEST(TransferEquivalence, EveryFormatPairAndOperationMatchesThePerPixelRule) {
  std::mt19937 rng(11);
  using F = PixelFormat;
  const PixelFormat formats[] = {F::Mono, F::Color, F::Screen, F::Packed};
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCPAINT};
  std::uniform_int_distribution<int> size(1, 40), place(-12, 40);
  for (int round = 0; round < 480; ++round) {
    const PixelFormat sf = formats[round % 4], df = formats[(round / 4) % 4];
    const DWORD rop = rops[(round / 16) % 3];
    Surface src(size(rng), size(rng), sf == F::Packed ? F::Screen : sf);
    Surface dst(size(rng), size(rng), df == F::Packed ? F::Screen : df);
    Scribble(src, rng);
    Scribble(dst, rng);
    if (sf == F::Packed) {
      ASSERT_NO_FATAL_FAILURE(Repack(src.bm));
    }
    if (df == F::Packed) {
      ASSERT_NO_FATAL_FAILURE(Repack(dst.bm));
    }
    src.dc.SetBkColor(SomeColour(rng));
    dst.dc.SetBkColor(SomeColour(rng));
    dst.dc.SetTextColor(SomeColour(rng));
    const std::vector<CRect> clip = SetSomeClip(dst.dc, rng);

    CBitmap want = dst.bm;
    const int x = place(rng), y = place(rng), w = size(rng), h = size(rng);
    const int sx = place(rng), sy = place(rng);
    ReferenceBlt(want, dst.dc.GetBkColor(), dst.dc.GetTextColor(), x, y, w, h, src.bm,
                 src.dc.GetBkColor(), sx, sy, rop, clip);
    ASSERT_TRUE(dst.dc.BitBlt(x, y, w, h, &src.dc, sx, sy, rop));
    ASSERT_NO_FATAL_FAILURE(ExpectPixels(dst.bm, want, round));
    if (sf == F::Packed && rop == SRCCOPY && (df == F::Color || df == F::Screen)) {
      EXPECT_EQ(src.bm.Format(), F::Packed) << round;
    }
  }
}

TEST(TransferEquivalence, FillsAndDrawnBoundsHonourTheClip) {
  Surface dst(20, 10, PixelFormat::Screen);
  const CRect clip[] = {{2, 2, 5, 4}, {10, 0, 30, 3}};
  dst.dc.SetClipRects(clip, 2);
  dst.dc.FillSolidRect(0, 0, 20, 10, RGB(255, 0, 0));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool in = (x >= 2 && x < 5 && y >= 2 && y < 4) || (x >= 10 && y < 3);
      ASSERT_EQ(dst.dc.GetPixel(x, y), in ? RGB(255, 0, 0) : RGB(0, 0, 0)) << x << "," << y;
    }
  const CRect b = dst.dc.GetBounds();
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 20);
  EXPECT_EQ(b.bottom, 4);

  // An empty clip list draws nothing; no list draws everywhere.
  const CRect none{};
  dst.dc.SetClipRects(&none, 1);
  dst.dc.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 255));
  EXPECT_EQ(dst.dc.GetPixel(0, 9), RGB(0, 0, 0));
  dst.dc.SetClipRects(nullptr, 0);
  dst.dc.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 255));
  EXPECT_EQ(dst.dc.GetPixel(0, 9), RGB(0, 0, 255));
}

TEST(TransferEquivalence, MaskedBltMatchesAnAndThenAnOr) {
  std::mt19937 rng(29);
  const PixelFormat formats[] = {PixelFormat::Mono, PixelFormat::Color, PixelFormat::Screen};
  std::uniform_int_distribution<int> size(1, 40), place(-12, 40), coin(0, 1);
  for (int round = 0; round < 300; ++round) {
    // Mostly the one-pass case (a monochrome mask, a source of the destination's
    // format and size), the rest every other combination.
    const bool usual = round % 4 != 0;
    const PixelFormat df = usual ? formats[1 + round % 2] : formats[round % 3];
    const PixelFormat mf = usual ? PixelFormat::Mono : formats[(round / 3) % 3];
    const PixelFormat sf = usual ? df : formats[(round / 9) % 3];
    const int sw = size(rng), sh = size(rng);
    const bool sameSize = usual || coin(rng);
    Surface mask(sameSize ? sw : size(rng), sameSize ? sh : size(rng), mf), src(sw, sh, sf);
    Surface dst(size(rng), size(rng), df);
    Scribble(mask, rng);
    Scribble(src, rng);
    Scribble(dst, rng);
    mask.dc.SetBkColor(SomeColour(rng));
    src.dc.SetBkColor(SomeColour(rng));
    dst.dc.SetBkColor(SomeColour(rng));
    dst.dc.SetTextColor(SomeColour(rng));
    const std::vector<CRect> clip = SetSomeClip(dst.dc, rng);

    const int x = place(rng), y = place(rng), w = size(rng), h = size(rng);
    const int sx = place(rng), sy = place(rng);
    CBitmap want = dst.bm;
    ReferenceBlt(want, dst.dc.GetBkColor(), dst.dc.GetTextColor(), x, y, w, h, mask.bm,
                 mask.dc.GetBkColor(), sx, sy, SRCAND, clip);
    ReferenceBlt(want, dst.dc.GetBkColor(), dst.dc.GetTextColor(), x, y, w, h, src.bm,
                 src.dc.GetBkColor(), sx, sy, SRCPAINT, clip);
    dst.dc.ResetBounds();
    ASSERT_TRUE(dst.dc.MaskedBlt(x, y, w, h, &mask.dc, &src.dc, sx, sy));
    const CRect fused = dst.dc.GetBounds();
    ASSERT_NO_FATAL_FAILURE(ExpectPixels(dst.bm, want, round));
    // The drawn bounds are those of the two transfers.
    Surface again(dst.bm.Width(), dst.bm.Height(), df);
    again.dc.SetBkColor(dst.dc.GetBkColor());
    again.dc.SetTextColor(dst.dc.GetTextColor());
    again.dc.SetClipRects(clip.data(), int(clip.size()));
    again.dc.BitBlt(x, y, w, h, &mask.dc, sx, sy, SRCAND);
    again.dc.BitBlt(x, y, w, h, &src.dc, sx, sy, SRCPAINT);
    const CRect two = again.dc.GetBounds();
    EXPECT_TRUE(fused.left == two.left && fused.top == two.top && fused.right == two.right &&
                fused.bottom == two.bottom)
        << "round " << round;
  }
}

// Monochrome pixels are packed 32 to a word: rows wider than a word, transfers
// that start and end inside words, at other bit offsets in source and destination.
TEST(TransferEquivalence, MonochromeRowsAcrossWordsMatchThePerPixelRule) {
  using F = PixelFormat;
  struct Case {
    F sf, df;
    int sw, dw, sx, x, w;  // widths; source and destination columns; transfer width
    DWORD rop;
    bool masked;  // MaskedBlt with a monochrome mask of the source's size
  };
  const Case cases[] = {
      {F::Mono, F::Mono, 100, 100, 0, 0, 100, SRCCOPY},  // whole words and a tail
      {F::Mono, F::Mono, 100, 100, 1, 31, 69, SRCCOPY},
      {F::Mono, F::Mono, 100, 67, 33, 0, 67, SRCAND},
      {F::Mono, F::Mono, 75, 130, 31, 63, 44, SRCPAINT},
      {F::Mono, F::Mono, 96, 96, 40, 8, 56, SRCCOPY},  // ends on the source's last bit
      {F::Mono, F::Mono, 64, 64, 5, 37, 27, SRCAND},   // ends on the destination's last bit
      {F::Color, F::Mono, 99, 99, 0, 5, 94, SRCCOPY},
      {F::Screen, F::Mono, 99, 70, 3, 32, 38, SRCPAINT},
      {F::Color, F::Mono, 40, 40, 7, 31, 9, SRCAND},
      {F::Mono, F::Color, 97, 97, 7, 0, 90, SRCCOPY},
      {F::Mono, F::Screen, 97, 40, 95, 3, 2, SRCAND},  // the source's last bits
      {F::Mono, F::Screen, 70, 80, 29, 41, 39, SRCPAINT},
      {F::Screen, F::Screen, 70, 80, 29, 3, 41, 0, true},
      {F::Color, F::Color, 70, 70, 62, 62, 8, 0, true},  // crosses a word in a narrow row
      {F::Screen, F::Screen, 64, 64, 30, 0, 3, 0, true},  // the same in a shadow strip
      {F::Screen, F::Screen, 96, 96, 0, 0, 96, 0, true},
  };
  std::mt19937 rng(47);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n++);
    constexpr int kH = 9;
    Surface src(c.sw, kH, c.sf), mask(c.sw, kH, F::Mono), dst(c.dw, kH, c.df);
    Scribble(src, rng);
    Scribble(mask, rng);
    Scribble(dst, rng);
    src.dc.SetBkColor(SomeColour(rng));
    dst.dc.SetBkColor(SomeColour(rng));
    dst.dc.SetTextColor(SomeColour(rng));
    CBitmap want = dst.bm;
    // One row in from the top, so the last row is read and the first written.
    const int h = kH - 1;
    if (c.masked) {
      ReferenceBlt(want, dst.dc.GetBkColor(), dst.dc.GetTextColor(), c.x, 0, c.w, h, mask.bm,
                   0, c.sx, 1, SRCAND, {});
      ReferenceBlt(want, 0, 0, c.x, 0, c.w, h, src.bm, 0, c.sx, 1, SRCPAINT, {});
      ASSERT_TRUE(dst.dc.MaskedBlt(c.x, 0, c.w, h, &mask.dc, &src.dc, c.sx, 1));
    } else {
      ReferenceBlt(want, dst.dc.GetBkColor(), dst.dc.GetTextColor(), c.x, 0, c.w, h, src.bm,
                   src.dc.GetBkColor(), c.sx, 1, c.rop, {});
      ASSERT_TRUE(dst.dc.BitBlt(c.x, 0, c.w, h, &src.dc, c.sx, 1, c.rop));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectPixels(dst.bm, want, n));
  }
}

// A transfer within one monochrome bitmap gives what the colour loops give the
// same 0/1 values, overlaps included (a copy along a row as memmove makes it).
TEST(TransferEquivalence, MonochromeWithinOneBitmapMatchesTheColourLoops) {
  struct Case {
    int sx, sy, x, y, w, h;
    DWORD rop;
  };
  const Case cases[] = {
      {0, 0, 5, 0, 60, 2, SRCCOPY},  {33, 1, 2, 1, 60, 3, SRCCOPY}, {0, 0, 0, 1, 70, 4, SRCCOPY},
      {4, 0, 0, 0, 60, 5, SRCAND},   {0, 0, 4, 0, 60, 5, SRCAND},   {10, 2, 40, 0, 30, 3, SRCPAINT},
      {0, 0, 3, 1, 50, 4, SRCPAINT},
  };
  std::mt19937 rng(53);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n++);
    Surface mono(70, 5, PixelFormat::Mono), colour(70, 5, PixelFormat::Color);
    Scribble(mono, rng);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 70; ++x) colour.bm.SetRawPixel(x, y, mono.bm.RawPixel(x, y));
    mono.dc.BitBlt(c.x, c.y, c.w, c.h, &mono.dc, c.sx, c.sy, c.rop);
    colour.dc.BitBlt(c.x, c.y, c.w, c.h, &colour.dc, c.sx, c.sy, c.rop);
    ASSERT_NO_FATAL_FAILURE(ExpectPixels(mono.bm, colour.bm, n));
  }
}

TEST(TransferEquivalence, MonochromeFillsAndReadsKeepToTheBitmap) {
  // 33 wide: the second word of a row holds one pixel, and the row after follows.
  Surface mono(33, 3, PixelFormat::Mono);
  mono.dc.FillSolidRect(-4, 1, 60, 9, RGB(255, 255, 255));
  mono.dc.FillSolidRect(31, 0, 1, 2, RGB(0, 0, 0));
  struct Read {
    int x, y;
    std::uint32_t want;
  };
  for (const Read r : {Read{0, 0, 0}, Read{32, 0, 0}, Read{0, 1, 1}, Read{31, 1, 0}, Read{32, 1, 1},
                       Read{32, 2, 1}, Read{33, 1, 0}, Read{-1, 1, 0}, Read{0, 3, 0}})
    EXPECT_EQ(mono.bm.RawPixel(r.x, r.y), r.want) << r.x << "," << r.y;
  EXPECT_EQ(mono.dc.GetPixel(33, 1), CLR_INVALID);
  // A write off the bitmap reaches no other row.
  mono.bm.SetRawPixel(33, 0, 1);
  mono.bm.SetRawPixel(-1, 1, 0);
  EXPECT_EQ(mono.bm.RawPixel(0, 1), 1u);
  EXPECT_EQ(mono.bm.RawPixel(32, 0), 0u);
  EXPECT_TRUE(mono.bm.Pixels().empty()) << "no 32-bit pixels behind a monochrome bitmap";
}

// A sprite's runs draw the masked transfer's pixels, with its bounds, under any clip.
TEST(TransferEquivalence, MaskRunsDrawTheMaskedTransfersPixels) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> size(1, CMaskRuns::kMaxW), place(-10, 40), offset(0, 7);
  for (int round = 0; round < 200; ++round) {
    const PixelFormat f = round % 2 ? PixelFormat::Screen : PixelFormat::Color;
    const int w = size(rng), h = size(rng), sx = offset(rng), sy = offset(rng);
    Surface mask(sx + w + offset(rng), sy + h + 2, PixelFormat::Mono), src(mask.bm.Width(), mask.bm.Height(), f);
    Surface dst(40, 40, f);
    Scribble(mask, rng);
    Scribble(src, rng);
    Scribble(dst, rng);
    const COLORREF bk = SomeColour(rng), text = SomeColour(rng);
    CMaskRuns runs;
    ASSERT_TRUE(runs.Make(mask.bm, src.bm, sx, sy, w, h, f, bk, text));
    EXPECT_TRUE(runs.Fits(mask.bm, src.bm, sx, sy, w, h, f, bk, text));
    Surface want(40, 40, f);
    want.bm = dst.bm;
    want.dc.SelectObject(&want.bm);
    const std::vector<CRect> clip = SetSomeClip(dst.dc, rng);
    want.dc.SetClipRects(clip.data(), int(clip.size()));
    for (CDC* dc : {&want.dc, &dst.dc}) {
      dc->SetBkColor(bk);
      dc->SetTextColor(text);
      dc->ResetBounds();
    }
    const int x = place(rng), y = place(rng);
    ASSERT_TRUE(want.dc.MaskedBlt(x, y, w, h, &mask.dc, &src.dc, sx, sy));
    ASSERT_TRUE(dst.dc.DrawMaskRuns(x, y, runs));
    ASSERT_NO_FATAL_FAILURE(ExpectPixels(dst.bm, want.bm, round));
    EXPECT_TRUE(dst.dc.GetBounds() == want.dc.GetBounds()) << "round " << round;
  }
}

// Runs are made again when anything they were made from changes.
TEST(TransferEquivalence, MaskRunsOfAChangedSourceNoLongerFit) {
  std::mt19937 rng(3);
  Surface mask(64, 30, PixelFormat::Mono), src(64, 30, PixelFormat::Screen);
  Scribble(mask, rng);
  Scribble(src, rng);
  CMaskRuns runs;
  ASSERT_TRUE(runs.Make(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFF, 0));
  const auto fits = [&] { return runs.Fits(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFF, 0); };
  EXPECT_TRUE(fits());
  EXPECT_FALSE(runs.Fits(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Color, 0xFFFFFF, 0));
  EXPECT_FALSE(runs.Fits(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFE, 0));
  src.bm.SetRawPixel(0, 0, src.bm.RawPixel(0, 0) ^ 1);  // outside the sprite
  EXPECT_TRUE(fits());
  src.bm.SetRawPixel(46, 21, src.bm.RawPixel(46, 21) ^ 1);
  EXPECT_FALSE(fits());
  ASSERT_TRUE(runs.Make(mask.bm, src.bm, 30, 5, 17, 17, PixelFormat::Screen, 0xFFFFFF, 0));
  mask.bm.SetRawPixel(30, 5, mask.bm.RawPixel(30, 5) ^ 1);
  EXPECT_FALSE(fits());
  // Too wide, or a source not of 32-bit colour: none are kept.
  EXPECT_FALSE(runs.Make(mask.bm, src.bm, 0, 0, CMaskRuns::kMaxW + 1, 4, PixelFormat::Screen, 0xFFFFFF, 0));
  EXPECT_TRUE(runs.IsEmpty());
  EXPECT_FALSE(runs.Make(mask.bm, mask.bm, 0, 0, 8, 4, PixelFormat::Screen, 0xFFFFFF, 0));
}
